/*
 * Maps an ease number and a linear progress to an eased progress. Evaluate first tidies the
 * progress and answers both ends itself, then picks a curve: run for those of tweeny, flash for
 * the rest. Nothing is stored between calls. The elastic and back curves swing outside 0..1 on the
 * way, so a caller must not treat the result as bounded.
 */
#include "scripting/easing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>  // tweeny needs it before its own headers

#include <tweeny/tweeny.h>

namespace Shell {

namespace {

template <class E>
float run(const E& e, float t) {
  // Running from 0 to 1 makes the result the progress itself, ready to scale any range.
  return e.template run<float>(t, 0.0f, 1.0f);
}

// Three legs: 0 -> 1 -> 0 -> 1 over the warped time.
float flash(float t) {
  const float x = t * 3;
  // The cap keeps the leg at 2 when the warped time rounds to exactly 1. For t = 0.4, x is 1.2, so
  // leg 1 with f = 0.2 runs backwards and gives 0.8.
  const float leg = std::floor(std::min(x, 2.999999f));
  const float f = x - leg;
  return static_cast<int>(leg) % 2 == 0 ? f : 1 - f;
}

}  // namespace

float Evaluate(int ease, float t) {
  // NaN would pass through clamp, so it is replaced first. Either infinity also becomes 0, the
  // start.
  t = std::clamp(std::isfinite(t) ? t : 0.0f, 0.0f, 1.0f);
  // Answered before the curves, so rounding in a formula cannot leave a finished tween just short
  // of its target.
  if (t >= 1) return 1;
  if (t <= 0) return 0;
  using e = tweeny::easing;
  switch (static_cast<Ease>(ease)) {
    case Ease::Linear:
      return run(e::linear, t);
    case Ease::InSine:
      return run(e::sinusoidalIn, t);
    case Ease::OutSine:
      return run(e::sinusoidalOut, t);
    case Ease::InOutSine:
      return run(e::sinusoidalInOut, t);
    case Ease::InQuad:
      return run(e::quadraticIn, t);
    case Ease::OutQuad:
      return run(e::quadraticOut, t);
    case Ease::InOutQuad:
      return run(e::quadraticInOut, t);
    case Ease::InCubic:
      return run(e::cubicIn, t);
    case Ease::OutCubic:
      return run(e::cubicOut, t);
    case Ease::InOutCubic:
      return run(e::cubicInOut, t);
    case Ease::InQuart:
      return run(e::quarticIn, t);
    case Ease::OutQuart:
      return run(e::quarticOut, t);
    case Ease::InOutQuart:
      return run(e::quarticInOut, t);
    case Ease::InQuint:
      return run(e::quinticIn, t);
    case Ease::OutQuint:
      return run(e::quinticOut, t);
    case Ease::InOutQuint:
      return run(e::quinticInOut, t);
    case Ease::InExpo:
      return run(e::exponentialIn, t);
    case Ease::OutExpo:
      return run(e::exponentialOut, t);
    case Ease::InOutExpo:
      return run(e::exponentialInOut, t);
    case Ease::InCirc:
      return run(e::circularIn, t);
    case Ease::OutCirc:
      return run(e::circularOut, t);
    case Ease::InOutCirc:
      return run(e::circularInOut, t);
    case Ease::InElastic:
      return run(e::elasticIn, t);
    case Ease::OutElastic:
      return run(e::elasticOut, t);
    case Ease::InOutElastic:
      return run(e::elasticInOut, t);
    case Ease::InBack:
      return run(e::backIn, t);
    case Ease::OutBack:
      return run(e::backOut, t);
    case Ease::InOutBack:
      return run(e::backInOut, t);
    case Ease::InBounce:
      return run(e::bounceIn, t);
    case Ease::OutBounce:
      return run(e::bounceOut, t);
    case Ease::InOutBounce:
      return run(e::bounceInOut, t);
    case Ease::Flash:
      return flash(t);
    case Ease::InFlash:
      // The warps change only when the legs occur. At t = 0.5 this one gives 0.25 and a result of
      // 0.75, still on the first leg; OutFlash gives 0.75 and a result of 0.25, already on the
      // third.
      return flash(t * t);
    case Ease::OutFlash:
      return flash(1 - (1 - t) * (1 - t));
    case Ease::InOutFlash:
      return flash(t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t));
    default:
      return run(e::quadraticOut, t);
  }
}

}  // namespace Shell
