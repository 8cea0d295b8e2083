/*
 * Sizes a builder from its text, then runs Init; a failed Init deletes the object and gives null.
 */
#include "stage/union/classes/textmsfbuilder.h"

TextMSFBuilder* TextMSFBuilder::Create(const char* pszText, Camera* pCam, const SpriteSource& src) {
  if (pszText == nullptr || src.pTexTIHdr == nullptr) return nullptr;
  auto* b = new TextMSFBuilder(Places(pszText), pCam, src);
  if (!b->Init(pszText)) {
    delete b;
    return nullptr;
  }
  return b;
}
