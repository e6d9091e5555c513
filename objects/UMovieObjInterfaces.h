// Capability interfaces of slide objects. The loader and the player ask an
// object for a role with QueryInterface<I>(object); an object without the role
// answers null. Nothing is reference counted: lifetime belongs to the owner.
#pragma once

#include <cstdint>

class TMovieObjDecoration;
class TMovieObjSuccessMessage;
class TMovieObjErrorMessage;

// Objects that change with every processed frame.
class IMovieAnimatedObject {
 public:
  virtual ~IMovieAnimatedObject() = default;
  virtual bool GetJustActivated() const = 0;
  virtual void AdvanceToFrame(int32_t nFrameIndex) = 0;
};

// Objects that may hold the movie until the learner acts.
class IMovieLightweightStopObject {
 public:
  virtual ~IMovieLightweightStopObject() = default;
  virtual int32_t GetMode() const = 0;
  virtual void SetMode(int32_t n) = 0;
};

// Stop objects that judge an answer and have messages and attempts.
class IMovieStopObject : public virtual IMovieLightweightStopObject {
 public:
  virtual int32_t GetMaxAttempts() const = 0;
  virtual void SetMaxAttempts(int32_t n) = 0;
  virtual uint32_t GetHandleSuccessMessage() const = 0;
  virtual void SetHandleSuccessMessage(uint32_t h) = 0;
  virtual TMovieObjSuccessMessage* GetSuccessMessage() const = 0;
  virtual int32_t GetErrorMessagesCount() const = 0;
  virtual TMovieObjErrorMessage* GetErrorMessage(int32_t i) const = 0;
  virtual void AddHandleErrorMessage(uint32_t h) = 0;
  virtual void ResetAttempts() = 0;
  virtual bool IncAttempts() = 0;
  virtual int32_t GetAttempts() const = 0;
};

class IMovieObjectWithScore {
 public:
  virtual ~IMovieObjectWithScore() = default;
  virtual int32_t GetWeight() const = 0;
  virtual void SetWeight(int32_t n) = 0;
};

// Message objects: they answer one stop object.
class IMovieStopObjectPartner {
 public:
  virtual ~IMovieStopObjectPartner() = default;
  virtual TMovieObjDecoration* GetStopObject() const = 0;
  virtual uint32_t GetHandleStopObject() const = 0;
  virtual void SetHandleStopObject(uint32_t h) = 0;
};

// Members of a quiz: they know their master, the quiz button.
class IMovieConnectionPartnerObject {
 public:
  virtual ~IMovieConnectionPartnerObject() = default;
  virtual uint32_t GetHandleMasterObject() const = 0;
  virtual void SetHandleMasterObject(uint32_t h) = 0;
  virtual TMovieObjDecoration* GetMasterObject() const = 0;
};

// The quiz button: it knows its answers.
class IMovieConnectionMasterObject {
 public:
  virtual ~IMovieConnectionMasterObject() = default;
  virtual int32_t GetConnectionPartnersCount() const = 0;
  virtual uint32_t GetHandleConnectionPartner(int32_t i) const = 0;
  virtual void AddHandleConnectionPartner(uint32_t h) = 0;
};
