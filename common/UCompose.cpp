#include "common/UCompose.h"

#include <QRgb>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// x (four 8-bit channels) times a / 255, each channel rounded; a <= 255.
inline uint32_t ByteMul(uint32_t x, uint32_t a) {
  uint32_t t = (x & 0xFF00FFu) * a;
  t = ((t + ((t >> 8) & 0xFF00FFu) + 0x800080u) >> 8) & 0xFF00FFu;
  x = ((x >> 8) & 0xFF00FFu) * a;
  x = (x + ((x >> 8) & 0xFF00FFu) + 0x800080u) & 0xFF00FF00u;
  return x | t;
}

inline uint32_t Over(uint32_t s, uint32_t d) {
  if (s >= 0xFF000000u) return s;
  if (s == 0) return d;
  return s + ByteMul(d, 255 - (s >> 24));
}

#if defined(__SSE2__)
// Eight 16-bit channel values times eight factors, each divided by 255 and
// rounded as ByteMul does.
inline __m128i ByteMul16(__m128i x, __m128i a) {
  __m128i t = _mm_mullo_epi16(x, a);
  t = _mm_add_epi16(t, _mm_srli_epi16(t, 8));
  t = _mm_add_epi16(t, _mm_set1_epi16(0x80));
  return _mm_srli_epi16(t, 8);
}

// Four pixels: s over d.
inline __m128i Over4(__m128i s, __m128i d) {
  const __m128i zero = _mm_setzero_si128();
  // 255 - alpha of each source pixel, spread over its four 16-bit channels.
  const __m128i inv = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(s, 24));
  __m128i invLo = _mm_unpacklo_epi32(inv, inv);
  __m128i invHi = _mm_unpackhi_epi32(inv, inv);
  invLo = _mm_or_si128(invLo, _mm_slli_epi32(invLo, 16));
  invHi = _mm_or_si128(invHi, _mm_slli_epi32(invHi, 16));
  const __m128i lo = ByteMul16(_mm_unpacklo_epi8(d, zero), invLo);
  const __m128i hi = ByteMul16(_mm_unpackhi_epi8(d, zero), invHi);
  return _mm_add_epi8(s, _mm_packus_epi16(lo, hi));
}

// Four straight pixels premultiplied.
inline __m128i Premultiply4(__m128i s) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  // Each pixel's alpha over its four 16-bit channels.
  const __m128i a = _mm_srli_epi32(s, 24);
  __m128i aLo = _mm_unpacklo_epi32(a, a), aHi = _mm_unpackhi_epi32(a, a);
  aLo = _mm_or_si128(aLo, _mm_slli_epi32(aLo, 16));
  aHi = _mm_or_si128(aHi, _mm_slli_epi32(aHi, 16));
  const __m128i lo = ByteMul16(_mm_unpacklo_epi8(s, zero), aLo);
  const __m128i hi = ByteMul16(_mm_unpackhi_epi8(s, zero), aHi);
  return _mm_or_si128(_mm_andnot_si128(alpha, _mm_packus_epi16(lo, hi)), _mm_and_si128(s, alpha));
}
#endif

}  // namespace

void PremultiplyRow(const uint32_t* pSrc, uint32_t* pDst, int32_t n) {
  int32_t x = 0;
#if defined(__SSE2__)
  for (; x + 4 <= n; x += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + x),
                     Premultiply4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + x))));
#endif
  for (; x < n; ++x) pDst[x] = qPremultiply(pSrc[x]);
}

void BlendRowStraightOver(uint32_t* pDst, const uint32_t* pSrc, int32_t n) {
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= n; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + x));
    const __m128i a = _mm_and_si128(s, alpha);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xFFFF) continue;
    __m128i* pd = reinterpret_cast<__m128i*>(pDst + x);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alpha)) == 0xFFFF) _mm_storeu_si128(pd, s);
    else _mm_storeu_si128(pd, Over4(Premultiply4(s), _mm_loadu_si128(pd)));
  }
#endif
  for (; x < n; ++x) pDst[x] = Over(qPremultiply(pSrc[x]), pDst[x]);
}

void BlendRowOver(uint32_t* pDst, const uint32_t* pSrc, int32_t n) {
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  for (; x + 4 <= n; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + x));
    // Runs of opaque or of transparent pixels, the common case, cost a copy or nothing.
    const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alpha), alpha));
    if (opaque == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(pDst + x), s);
      continue;
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, _mm_setzero_si128())) == 0xFFFF) continue;
    __m128i* pd = reinterpret_cast<__m128i*>(pDst + x);
    _mm_storeu_si128(pd, Over4(s, _mm_loadu_si128(pd)));
  }
#endif
  for (; x < n; ++x) pDst[x] = Over(pSrc[x], pDst[x]);
}

void BlendRowOpaqueOnly(uint32_t* pDst, const uint32_t* pSrc, int32_t n) {
  int32_t x = 0;
#if defined(__SSE2__)
  const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
  for (; x + 4 <= n; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pSrc + x));
    const __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(s, alpha), alpha);
    const int mask = _mm_movemask_epi8(opaque);
    __m128i* pd = reinterpret_cast<__m128i*>(pDst + x);
    if (mask == 0xFFFF) _mm_storeu_si128(pd, s);
    else if (mask != 0)
      _mm_storeu_si128(pd, _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, _mm_loadu_si128(pd))));
  }
#endif
  for (; x < n; ++x)
    if (pSrc[x] >= 0xFF000000u) pDst[x] = pSrc[x];
}
