/*
 * Picks the windows' font face by asking, through two callbacks, which faces the system really
 * gives and how far the fixed texts overflow in them.
 */
#include "ui/common/look.h"

#include <limits>

namespace mirvel::look {

std::string ChooseFace(const std::function<std::string(const std::string& face)>& given,
                       const std::function<int(const std::string& face)>& overflow) {
  const std::string asked = kWindowFont.face;
  const std::string substitute = given(asked);
  if (substitute == asked) return asked;
  std::string best = substitute;
  int least = std::numeric_limits<int>::max();
  for (const char* face : kFallbackFaces) {
    if (given(face) != face) continue;
    const int lacking = overflow(face);
    if (lacking <= 0) return face;
    if (lacking < least) best = face, least = lacking;
  }
  // Strictly less, so a fallback face wins a tie with the substitute.
  if (overflow(substitute) < least) best = substitute;
  return best;
}

}  // namespace mirvel::look
