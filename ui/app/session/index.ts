export { createSessionFlows, type SessionFlows } from './typewriter-session';
export type { SessionContext, SessionState } from './session-context';
export type { EntryOptions, TypewriterSession } from './session-record';
