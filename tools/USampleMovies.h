// Movies built in code with the movie writer: the sample that `make run`
// describes and the seeds of the fuzz corpus.
#pragma once

#include "tools/UMovieWriter.h"

namespace tvw {

// A small movie that uses every container, every object kind and every skin
// item, with scoring on.
TMovieWriter SampleMovie();

// A movie whose one long slide shows a still picture with objects over it:
// every frame after the first looks the same.
TMovieWriter StillMovie();
// The still movie with a Flash clip object over it, showing the given SWF.
TMovieWriter ClipMovie(const Bytes& swf);

// The still movie with a sound of the given length (a 16-bit stereo tone),
// declared large enough that the sound stays in the file and is streamed.
TMovieWriter SoundMovie(int nSeconds);

// A 1920x1080 movie of one long slide in its background colour.
TMovieWriter LargeMovie();

// A movie that waits for a click: a blue slide with a click area at
// (20, 20, 60, 40); the right click shows a green success message at
// (100, 10) for 30 frames, then a red slide follows.
TMovieWriter ClickAnswerMovie();
// A click, a double click and a typed answer, each at its own stop point
// (see USampleMovies.cpp for the places and colours); then a red slide.
TMovieWriter AnswersMovie();

// A movie for the player's own keys: a blue slide with a green picture at
// (10, 10, 40, 30) while it plays; a grey slide with a white picture there
// that waits for Space (a yellow success message at (100, 10, 40, 30)); a
// dark green slide with a text field at (20, 50, 100, 14) that waits for
// "abc" (a cyan success message at the same place); then a red slide.
TMovieWriter KeysMovie();

// A scored movie that plays on its own and ends: four slides of 160 x 100 in
// one colour each, blue and green for 1 s, red for 6 s, grey for 1 s, then
// the pause that ends it. Nothing to answer; the pass mark is 0, so it is
// passed. Its scoring texts are its own ("Sample results" the title).
TMovieWriter ScoredEndMovie();

// A picture of w x h pixels in one colour, packed.
Bytes PackedSolid32(int w, int h, uint32_t argb);
Bytes PackedSolid24(int w, int h, uint32_t rgb);
WPicture SolidPicture(int w, int h, uint32_t argb);

}  // namespace tvw
