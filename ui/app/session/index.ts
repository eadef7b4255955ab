export { createSessionFlows, type SessionFlows } from './typewriter-session';
export { createKeystrokeRecorder, KEYSTROKE_INTERVAL_MS, type KeystrokeRecorder } from './keystroke-recorder';
export type { SessionContext, SessionState } from './session-context';
export type { EntryOptions, TypewriterSession } from './session-record';
