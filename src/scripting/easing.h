// The easing curves of the tweens, by the numbers the scripts pass.
//
// 1..31 are the usual Penner curves (linear, sine, quadratic, cubic, quartic, quintic,
// exponential, circular, elastic, back, bounce; each in, out and in-out), computed by
// tweeny. 32..35 are the flash curves, which tweeny does not have: the value runs to the
// end, back to the start and to the end again (three legs), with the legs' timing warped
// in, out or in-out quadratically for 33..35. 0, the reserved 36 and 37, and any other
// number give the default curve, out-quadratic. Every curve is 0 at 0 and exactly 1 at 1.
#pragma once

namespace Shell {

enum class Ease {
  Unset = 0,
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  Flash,
  InFlash,
  OutFlash,
  InOutFlash,
};

// The eased progress for progress t in 0..1 (clamped).
float Evaluate(int ease, float t);

}  // namespace Shell
