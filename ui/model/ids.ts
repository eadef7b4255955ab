// Identifiers come from the platform's cryptography service so that two devices
// writing into one workspace never hand out the same id.
export function newId(): string {
  return globalThis.crypto.randomUUID().toLowerCase();
}
