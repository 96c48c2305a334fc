// Each path below is the arithmetic of the SDL blitter the software renderer would pick for that copy, so the
// surface ends up with the same bytes; tests/platform/render/soft_copy_test.cpp draws both ways and compares.
#include "platform/render/soft_copy.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumo::render_detail {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;

// x / 255 without a division, exact for every product of two bytes.
inline u32 Div255(u32 x) { return (x + 1 + (x >> 8)) >> 8; }

enum class Kind {
  Copy,        // no blending, no modulation: the bytes as they are
  PixelAlpha,  // SDL's per-pixel alpha blit of an unmodulated picture (shifts by 8 where others divide by 255)
  General,     // SDL's generated blitters: modulate, then blend with straight alpha
};

struct Pixel {
  bool modulate_colour;
  bool modulate_alpha;
  bool blend;
  u32 r, g, b, a;
};

inline u32 PixelAlpha(u32 s, u32 d) {
  const u32 a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  const u32 na = 255 - a;
  const u32 out_b = ((s & 255) * a >> 8) + ((d & 255) * na >> 8);
  const u32 out_g = (((s >> 8) & 255) * a >> 8) + (((d >> 8) & 255) * na >> 8);
  const u32 out_r = (((s >> 16) & 255) * a >> 8) + (((d >> 16) & 255) * na >> 8);
  const u32 out_a = (255 * a >> 8) + ((d >> 24) * na >> 8);
  return (out_a << 24) | (out_r << 16) | (out_g << 8) | out_b;
}

// Straight alpha over the surface, as SDL's generated blitters blend: the colour is multiplied by its
// alpha first.
inline u32 BlendOver(u32 sr, u32 sg, u32 sb, u32 sa, u32 d) {
  if (sa == 0) return d;
  if (sa == 255) return 0xff000000u | (sr << 16) | (sg << 8) | sb;
  sr = Div255(sr * sa);
  sg = Div255(sg * sa);
  sb = Div255(sb * sa);
  const u32 na = 255 - sa;
  const u32 db = d & 255, dg = (d >> 8) & 255, dr = (d >> 16) & 255, da = d >> 24;
  return ((sa + Div255(na * da)) << 24) | ((sr + Div255(na * dr)) << 16) | ((sg + Div255(na * dg)) << 8) |
         (sb + Div255(na * db));
}

inline u32 General(u32 s, u32 d, const Pixel& p) {
  u32 sb = s & 255, sg = (s >> 8) & 255, sr = (s >> 16) & 255, sa = s >> 24;
  if (p.modulate_colour) {
    sr = Div255(sr * p.r);
    sg = Div255(sg * p.g);
    sb = Div255(sb * p.b);
  }
  if (p.modulate_alpha) sa = Div255(sa * p.a);
  if (!p.blend) return (sa << 24) | (sr << 16) | (sg << 8) | sb;
  return BlendOver(sr, sg, sb, sa, d);
}

// Unmodulated straight-alpha blending.
inline u32 Blend(u32 s, u32 d) { return BlendOver((s >> 16) & 255, (s >> 8) & 255, s & 255, s >> 24, d); }

// Clear pixels leave the surface alone and opaque ones replace it, so only the rest read what is under them.
template <typename Mix>
inline void Over(u32 s, u32& d, Mix mix) {
  const u32 a = s >> 24;
  if (a == 255) {
    d = s;
  } else if (a != 0) {
    d = mix(s, d);
  }
}

#if defined(__SSE2__)
// Four pixels at a time in 16-bit lanes. Products of two bytes fit a lane, and so does the sum Div255 forms.
inline __m128i Div255x8(__m128i x) {
  return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_srli_epi16(x, 8)), 8);
}

// Each pixel's alpha in all four of its lanes.
inline __m128i AlphaLanes(__m128i p16) {
  return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
}

// The alpha, with 255 in the alpha lane: colours are scaled by alpha, alpha itself by 255.
inline __m128i ColourFactor(__m128i a) {
  const __m128i alpha_lane = _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
  return _mm_or_si128(_mm_andnot_si128(alpha_lane, a), _mm_and_si128(alpha_lane, _mm_set1_epi16(255)));
}

// The straight-alpha blend written without branches: at alpha 255 the premultiplication changes nothing
// and at 0 the surface stays, so it equals the per-pixel form for every alpha.
inline __m128i BlendTwo(__m128i s16, __m128i d16) {
  const __m128i a = AlphaLanes(s16);
  const __m128i pre = Div255x8(_mm_mullo_epi16(s16, ColourFactor(a)));
  return _mm_add_epi16(pre, Div255x8(_mm_mullo_epi16(d16, _mm_sub_epi16(_mm_set1_epi16(255), a))));
}

inline __m128i PixelAlphaTwo(__m128i s16, __m128i d16) {
  const __m128i a = AlphaLanes(s16);
  const __m128i src = _mm_srli_epi16(_mm_mullo_epi16(s16, ColourFactor(a)), 8);
  return _mm_add_epi16(src, _mm_srli_epi16(_mm_mullo_epi16(d16, _mm_sub_epi16(_mm_set1_epi16(255), a)), 8));
}

// Source pixels i..i+3: `columns` (stretched copies) names the source pixel of each output pixel; without it
// they run in step.
inline __m128i LoadFour(const u32* s, const int* columns, int i) {
  if (!columns) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
  return _mm_setr_epi32(static_cast<int>(s[columns[i]]), static_cast<int>(s[columns[i + 1]]),
                        static_cast<int>(s[columns[i + 2]]), static_cast<int>(s[columns[i + 3]]));
}

template <bool kPixelAlpha>
[[gnu::always_inline]] inline void MixRow(const u32* s, const int* columns, u32* d, int n) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i opaque_alpha = _mm_set1_epi32(255);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = LoadFour(s, columns, i);
    const __m128i alpha = _mm_srli_epi32(sv, 24);
    const __m128i opaque = _mm_cmpeq_epi32(alpha, opaque_alpha);
    const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
    if (_mm_movemask_epi8(opaque) == 0xffff) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
      continue;
    }
    if (_mm_movemask_epi8(clear) == 0xffff) continue;
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
    const __m128i slo = _mm_unpacklo_epi8(sv, zero), shi = _mm_unpackhi_epi8(sv, zero);
    const __m128i dlo = _mm_unpacklo_epi8(dv, zero), dhi = _mm_unpackhi_epi8(dv, zero);
    __m128i out = kPixelAlpha ? _mm_packus_epi16(PixelAlphaTwo(slo, dlo), PixelAlphaTwo(shi, dhi))
                              : _mm_packus_epi16(BlendTwo(slo, dlo), BlendTwo(shi, dhi));
    if (kPixelAlpha) {
      // This blit copies opaque pixels and skips clear ones outright.
      out = _mm_or_si128(_mm_and_si128(opaque, sv), _mm_andnot_si128(opaque, out));
      out = _mm_or_si128(_mm_and_si128(clear, dv), _mm_andnot_si128(clear, out));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
  }
  for (; i < n; ++i) Over(s[columns ? columns[i] : i], d[i], kPixelAlpha ? PixelAlpha : Blend);
}

// Tinted or faded copies: modulating by 255 changes nothing, so one factor per lane (the tint's blue, green,
// red and alpha) covers every combination of colour and alpha modulation.
template <bool kBlend>
[[gnu::always_inline]] inline void ModulatedRow(const u32* s, const int* columns, u32* d, int n, const Pixel& p) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i factor = _mm_setr_epi16(static_cast<short>(p.b), static_cast<short>(p.g), static_cast<short>(p.r),
                                        static_cast<short>(p.a), static_cast<short>(p.b), static_cast<short>(p.g),
                                        static_cast<short>(p.r), static_cast<short>(p.a));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i sv = LoadFour(s, columns, i);
    const __m128i slo = Div255x8(_mm_mullo_epi16(_mm_unpacklo_epi8(sv, zero), factor));
    const __m128i shi = Div255x8(_mm_mullo_epi16(_mm_unpackhi_epi8(sv, zero), factor));
    __m128i out;
    if (kBlend) {
      const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
      out = _mm_packus_epi16(BlendTwo(slo, _mm_unpacklo_epi8(dv, zero)), BlendTwo(shi, _mm_unpackhi_epi8(dv, zero)));
    } else {
      out = _mm_packus_epi16(slo, shi);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
  }
  for (; i < n; ++i) d[i] = General(s[columns ? columns[i] : i], d[i], p);
}
#else
template <bool kPixelAlpha>
[[gnu::always_inline]] inline void MixRow(const u32* s, const int* columns, u32* d, int n) {
  for (int i = 0; i < n; ++i) Over(s[columns ? columns[i] : i], d[i], kPixelAlpha ? PixelAlpha : Blend);
}

template <bool kBlend>
[[gnu::always_inline]] inline void ModulatedRow(const u32* s, const int* columns, u32* d, int n, const Pixel& p) {
  for (int i = 0; i < n; ++i) d[i] = General(s[columns ? columns[i] : i], d[i], p);
}
#endif

[[gnu::always_inline]] inline void CopyRow(const u32* s, const int* columns, u32* d, int n) {
  if (columns) {
    for (int i = 0; i < n; ++i) d[i] = s[columns[i]];
  } else {
    std::memcpy(d, s, static_cast<std::size_t>(n) * sizeof(u32));
  }
}

// Calls `rows` with the row function of the copy's kind, chosen once per copy; `rows` runs it on each row
// as (source row, columns or nullptr, destination, count).
template <typename Rows>
void WithRowKind(Kind kind, const Pixel& p, const Rows& rows) {
  switch (kind) {
    case Kind::Copy: rows([](const u32* s, const int* c, u32* d, int n) { CopyRow(s, c, d, n); }); break;
    case Kind::PixelAlpha: rows([](const u32* s, const int* c, u32* d, int n) { MixRow<true>(s, c, d, n); }); break;
    case Kind::General:
      if (p.blend && !p.modulate_colour && !p.modulate_alpha) {
        rows([](const u32* s, const int* c, u32* d, int n) { MixRow<false>(s, c, d, n); });
      } else if (p.blend) {
        rows([&p](const u32* s, const int* c, u32* d, int n) { ModulatedRow<true>(s, c, d, n, p); });
      } else {
        rows([&p](const u32* s, const int* c, u32* d, int n) { ModulatedRow<false>(s, c, d, n, p); });
      }
      break;
  }
}

// Nearest-neighbour sampling as SDL stretches: each output pixel takes the source pixel under its centre.
void StretchIndices(int src_start, int src_len, int dst_len, int first, int count, int* out) {
  const u64 inc = (static_cast<u64>(src_len) << 16) / static_cast<u64>(dst_len);
  u64 pos = inc / 2 + inc * static_cast<u64>(first);
  for (int i = 0; i < count; ++i, pos += inc) out[i] = src_start + static_cast<int>(pos >> 16);
}

enum class Plan { Nothing, LeaveToSdl, Draw };

// What SDL does with `c` as a whole: nothing, something this file does not copy, or a copy drawn here (then
// with the destination in whole pixels).
Plan PlanOf(const SoftPixels& source, const SoftSurface& target, const SoftCopy& c, int& dx, int& dy, int& dw,
            int& dh) {
  // Corners SDL could not turn into whole pixels either stay its business.
  constexpr float kFar = 1e8f;
  if (!(std::abs(c.x) < kFar) || !(std::abs(c.y) < kFar) || !(c.w < kFar) || !(c.h < kFar)) return Plan::LeaveToSdl;
  if (!(c.w > 0.0f) || !(c.h > 0.0f)) return Plan::Nothing;
  // SDL drops a copy that misses the output altogether.
  const float fw = static_cast<float>(target.width);
  const float fh = static_cast<float>(target.height);
  if (std::min(c.x + c.w, fw) <= std::max(c.x, 0.0f) || std::min(c.y + c.h, fh) <= std::max(c.y, 0.0f))
    return Plan::Nothing;
  if (c.src_x < 0 || c.src_y < 0 || c.src_w <= 0 || c.src_h <= 0 || c.src_x + c.src_w > source.width ||
      c.src_y + c.src_h > source.height)
    return Plan::LeaveToSdl;
  // The software renderer truncates the destination to whole pixels.
  dx = static_cast<int>(c.x);
  dy = static_cast<int>(c.y);
  dw = static_cast<int>(c.w);
  dh = static_cast<int>(c.h);
  if (dw <= 0 || dh <= 0) return Plan::Nothing;
  if (dw == c.src_w && dh == c.src_h) return Plan::Draw;
  const bool inside_surface = dx >= 0 && dy >= 0 && dx + dw <= target.width && dy + dh <= target.height;
  const bool inside_clip =
      dx >= target.clip_x0 && dy >= target.clip_y0 && dx + dw <= target.clip_x1 && dy + dh <= target.clip_y1;
  return inside_surface && !inside_clip ? Plan::LeaveToSdl : Plan::Draw;
}

}  // namespace

bool SoftDraws(const SoftPixels& source, const SoftSurface& target, const SoftCopy& c) {
  int dx = 0, dy = 0, dw = 0, dh = 0;
  return PlanOf(source, target, c, dx, dy, dw, dh) != Plan::LeaveToSdl;
}

bool SoftDraw(const SoftPixels& source, const SoftSurface& target, const SoftCopy& c) {
  int dx = 0, dy = 0, dw = 0, dh = 0;
  const Plan plan = PlanOf(source, target, c, dx, dy, dw, dh);
  if (plan != Plan::Draw) return plan == Plan::Nothing;

  Pixel p;
  p.modulate_colour = (c.r & c.g & c.b) != 255;
  p.modulate_alpha = c.a != 255;
  p.blend = c.blend;
  p.r = c.r;
  p.g = c.g;
  p.b = c.b;
  p.a = c.a;
  const bool modulated = p.modulate_colour || p.modulate_alpha;
  // What an unstretched blit of these flags does; stretched ones inside the surface take the generated
  // blitters for blending.
  const Kind straight_kind = modulated ? Kind::General : (c.blend ? Kind::PixelAlpha : Kind::Copy);

  // The part of the destination that is drawn: inside the clip, and in this band of rows.
  const int x0 = std::max(dx, target.clip_x0);
  const int y0 = std::max({dy, target.clip_y0, target.band_y0});
  const int x1 = std::min(dx + dw, target.clip_x1);
  const int y1 = std::min({dy + dh, target.clip_y1, target.band_y1});

  if (dw == c.src_w && dh == c.src_h) {
    if (x1 <= x0 || y1 <= y0) return true;
    const int sx = c.src_x + (x0 - dx);
    WithRowKind(straight_kind, p, [&](auto row) {
      for (int y = y0; y < y1; ++y) {
        const u32* s = source.pixels + static_cast<std::ptrdiff_t>(c.src_y + (y - dy)) * source.pitch + sx;
        row(s, nullptr, target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + x0, x1 - x0);
      }
    });
    return true;
  }

  const bool inside_surface = dx >= 0 && dy >= 0 && dx + dw <= target.width && dy + dh <= target.height;
  Kind kind;
  if (inside_surface) {
    kind = modulated || c.blend ? Kind::General : Kind::Copy;
  } else {
    // Crossing the surface's edge, SDL stretches into a picture of the destination's size first and blits
    // that unstretched: the same samples, the unstretched blit's arithmetic.
    kind = straight_kind;
  }
  if (x1 <= x0 || y1 <= y0) return true;
  const int n = x1 - x0;
  thread_local std::vector<int> columns;
  thread_local std::vector<int> rows;
  columns.resize(static_cast<std::size_t>(n));
  rows.resize(static_cast<std::size_t>(y1 - y0));
  StretchIndices(c.src_x, c.src_w, dw, x0 - dx, n, columns.data());
  StretchIndices(c.src_y, c.src_h, dh, y0 - dy, y1 - y0, rows.data());
  WithRowKind(kind, p, [&](auto row) {
    for (int y = y0; y < y1; ++y) {
      const u32* s = source.pixels + static_cast<std::ptrdiff_t>(rows[static_cast<std::size_t>(y - y0)]) * source.pitch;
      row(s, columns.data(), target.pixels + static_cast<std::ptrdiff_t>(y) * target.pitch + x0, n);
    }
  });
  return true;
}

}  // namespace lumo::render_detail
