import type { ExportLanguage } from './document';

/** How many Cyrillic (а–я, А–Я, ё, Ё) and Latin (a–z, A–Z) letters a text holds. */
export interface LetterCount {
  cyrillic: number;
  latin: number;
}

export function countLetters(text: string, into: LetterCount = { cyrillic: 0, latin: 0 }): LetterCount {
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    // А (U+0410) to я (U+044F), Ё (U+0401), ё (U+0451)
    if ((code >= 0x410 && code <= 0x44f) || code === 0x401 || code === 0x451) into.cyrillic++;
    else if ((code >= 0x61 && code <= 0x7a) || (code >= 0x41 && code <= 0x5a)) into.latin++;
  }
  return into;
}

export function languageOf(count: LetterCount): ExportLanguage {
  return count.cyrillic > count.latin ? 'ru' : 'en';
}

/** "ru" when the sample holds more Cyrillic than Latin letters; a tie is English. */
export function detectLanguage(sample: string): ExportLanguage {
  return languageOf(countLetters(sample));
}

/** The locale a word processor names a language by. */
export function languageLocale(language: ExportLanguage): string {
  return language === 'ru' ? 'ru-RU' : 'en-US';
}
