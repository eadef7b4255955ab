export { countEntry, createTypewriterScreen, ENTRY_COUNTER_KEY, HINT_ENTRIES, type TypewriterHooks, type TypewriterScreen } from './typewriter-screen';
