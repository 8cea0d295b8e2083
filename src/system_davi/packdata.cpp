/*
 * Turns a recorded unpacking fault into one line of text, returning what snprintf returns: the
 * full length, which reaches size or more when the text was cut.
 */
#include "packdata.h"

int PackError::Describe(char* out, std::size_t size) const {
  char where[32] = "";
  // A negative offset or index means unknown and leaves its part blank; otherwise a text might
  // read "byte 12: weight 3 is 9 (must be below 7)".
  if (m_nOffset >= 0) std::snprintf(where, sizeof where, "byte %td: ", m_nOffset);
  char which[24] = "";
  if (m_nIndex >= 0) std::snprintf(which, sizeof which, " %d", m_nIndex);
  switch (m_nKind) {
    case NONE:
      return std::snprintf(out, size, "no fault");
    case TRUNCATED:
      return std::snprintf(out, size, "%sdata ends inside %s", where, m_lpszField);
    case OUT_OF_RANGE:
      return std::snprintf(out, size, "%s%s%s is %u (must be below %u)", where, m_lpszField, which,
                           static_cast<unsigned>(m_wValue), static_cast<unsigned>(m_wLimit));
    case RESERVED_BITS:
      return std::snprintf(out, size, "%s%s%s has unused bits set (0x%X)", where, m_lpszField, which,
                           static_cast<unsigned>(m_wValue));
  }
  return std::snprintf(out, size, "unknown fault");
}
