export { countEntry, createTypewriterScreen, ENTRY_COUNTER_KEY, HINT_ENTRIES, type TypewriterHooks, type TypewriterScreen } from './typewriter-screen';
export { GATHER_MS } from './frame-schedule';
export { countWords } from './dispatch';
