// Composition of 32-bit pixels in the painter's own arithmetic, without the
// painter: the same pixels QPainter's source-over gives, at a fraction of its
// cost (no format conversion per drawing, no intermediate layer, no threads).
//
// Premultiplied pixels are 0xAARRGGBB with each colour at most its alpha. A
// colour times a factor is rounded as the painter rounds it:
// (t + (t >> 8) + 0x80) >> 8 for t = colour x factor, which is t / 255 rounded
// to the nearest integer for every pair of 8-bit values.
#pragma once

#include <cstdint>

// Straight alpha to premultiplied, n pixels: qPremultiply's rounding.
void PremultiplyRow(const uint32_t* pSrc, uint32_t* pDst, int32_t n);

// pDst = pSrc over pDst for n pixels, both premultiplied (an opaque
// destination, such as a 32-bit RGB frame with alpha 0xFF, is premultiplied
// as it stands): an opaque source pixel replaces, a transparent one (zero)
// leaves the destination, any other adds the destination times 255 - alpha.
void BlendRowOver(uint32_t* pDst, const uint32_t* pSrc, int32_t n);

// The same for straight source pixels, premultiplied on the way: the
// painter's drawing of a straight picture over a frame.
void BlendRowStraightOver(uint32_t* pDst, const uint32_t* pSrc, int32_t n);

// pDst = pSrc where pSrc's alpha is 0xFF, else left, for n pixels: the
// source-over of a picture whose pixels are all opaque or all transparent,
// read straight (its transparent pixels may hold any colour).
void BlendRowOpaqueOnly(uint32_t* pDst, const uint32_t* pSrc, int32_t n);
