// Placeholder start page until the typewriter screen is wired in: it shows every face of
// the style sheet so that a glance at the window tells whether fonts and styles arrived.
const faces: Array<[string, string]> = [
  ['Typewriter Pica CYR', 'The quick brown fox — Съешь же ещё этих мягких булок'],
  ['Courier Prime', 'The quick brown fox jumps over the lazy dog'],
  ['PT Mono', 'The quick brown fox — Съешь же ещё'],
  ['Anonymous Pro', 'The quick brown fox jumps over the lazy dog'],
  ['PT Sans', 'Interface text in PT Sans — Рукопись'],
  ['PT Sans Narrow', 'Labels in PT Sans Narrow'],
  ['Old Standard TT', 'folioloom — a typewriter for novelists'],
  ['Tinos', 'Tinos for the printed page'],
];

const app = document.getElementById('app')!;
const sheet = document.createElement('main');
sheet.className = 'placeholder';
for (const [family, sample] of faces) {
  const line = document.createElement('p');
  line.style.fontFamily = `"${family}"`;
  line.textContent = `${family}: ${sample}`;
  sheet.append(line);
}
app.append(sheet);
export {};
