export { createSessionFlows, type SessionContext, type SessionFlows } from './typewriter-session';
export type { EntryOptions, TypewriterSession } from './session-record';
