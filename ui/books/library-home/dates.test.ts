import { describe, expect, it } from 'vitest';
import { captionDateTime, stampDate } from './dates';

describe('dates in English', () => {
  it.each([
    { at: Date.UTC(2026, 11, 14, 9, 5), zone: 'UTC', stamp: 'Dec 14', caption: 'Dec 14, 09:05 AM' },
    { at: Date.UTC(2026, 11, 14, 0, 0), zone: 'UTC', stamp: 'Dec 14', caption: 'Dec 14, 12:00 AM' },
    { at: Date.UTC(2026, 11, 14, 12, 30), zone: 'UTC', stamp: 'Dec 14', caption: 'Dec 14, 12:30 PM' },
    { at: Date.UTC(2027, 0, 1, 23, 59), zone: 'UTC', stamp: 'Jan 1', caption: 'Jan 1, 11:59 PM' },
    // local time decides the day
    { at: Date.UTC(2026, 11, 14, 3, 5), zone: 'America/New_York', stamp: 'Dec 13', caption: 'Dec 13, 10:05 PM' },
    { at: Date.UTC(2026, 4, 9, 21, 7), zone: 'Europe/Moscow', stamp: 'May 10', caption: 'May 10, 12:07 AM' },
  ])('$zone $caption', ({ at, zone, stamp, caption }) => {
    expect(stampDate(at, zone)).toBe(stamp);
    expect(captionDateTime(at, zone)).toBe(caption);
  });

  it('uses the local time zone by default', () => {
    const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
    const at = Date.UTC(2026, 6, 4, 16, 45);
    expect(captionDateTime(at)).toBe(captionDateTime(at, zone));
  });
});
