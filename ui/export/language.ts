import type { ExportLanguage } from './document';

/** "ru" when the sample holds more Cyrillic than Latin letters; a tie is English. */
export function detectLanguage(sample: string): ExportLanguage {
  let cyrillic = 0;
  let latin = 0;
  for (const char of sample) {
    if ((char >= 'а' && char <= 'я') || (char >= 'А' && char <= 'Я') || char === 'ё' || char === 'Ё') cyrillic++;
    else if ((char >= 'a' && char <= 'z') || (char >= 'A' && char <= 'Z')) latin++;
  }
  return cyrillic > latin ? 'ru' : 'en';
}

/** The locale a word processor names a language by. */
export function languageLocale(language: ExportLanguage): string {
  return language === 'ru' ? 'ru-RU' : 'en-US';
}
