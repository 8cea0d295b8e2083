#pragma once
// The locale record. Nothing in the program changes it after construction,
// so every run is the Japanese locale with no language selected; scene code
// still branches on it (save data, 2D animation rates).

enum LOCALE_TYPE : unsigned char { LCT_JPN = 0, LCT_USA = 1, LCT_EUR = 2 };
enum LANGUAGE_TYPE : unsigned char { LGT_NONE = 0, LGT_ENGLISH = 1, LGT_GERMAN = 2, LGT_FRENCH = 3 };

class SysLocale {
 public:
  static SysLocale* Instance();
  LOCALE_TYPE GetLocaleType() const { return m_localeType; }
  LANGUAGE_TYPE GetLanguageType() const { return m_languageType; }
  // Ours: selects the locale (tests run the locale-dependent paths with it).
  void SetLocaleType(LOCALE_TYPE type) { m_localeType = type; }

 private:
  SysLocale() = default;
  LOCALE_TYPE m_localeType = LCT_JPN;
  LANGUAGE_TYPE m_languageType = LGT_NONE;
};
