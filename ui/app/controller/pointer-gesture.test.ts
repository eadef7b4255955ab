import { describe, expect, it } from 'vitest';
import { watchPointerGesture } from './pointer-gesture';

describe('a drawing asked for in the background', () => {
  it('comes at once with no pointer held, and waits for a held pointer to be let go and the drop to be handled', async () => {
    const page = new EventTarget() as unknown as Window;
    const gesture = watchPointerGesture(page);
    const seen: string[] = [];
    gesture.afterGesture(() => seen.push('drawn while idle'));
    expect(seen).toEqual(['drawn while idle']);

    page.dispatchEvent(new Event('pointerdown'));
    gesture.afterGesture(() => seen.push('drawn after the drag'));
    // the drop is handled by the list as the pointer is let go, before any drawing of ours
    page.addEventListener('pointerup', () => seen.push('dropped'));
    page.dispatchEvent(new Event('pointerup'));
    expect(seen).toEqual(['drawn while idle', 'dropped']);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(seen).toEqual(['drawn while idle', 'dropped', 'drawn after the drag']);
  });

  it('draws after a gesture the platform took over, once', async () => {
    const page = new EventTarget() as unknown as Window;
    const gesture = watchPointerGesture(page);
    let drawn = 0;
    page.dispatchEvent(new Event('pointerdown'));
    gesture.afterGesture(() => drawn++);
    page.dispatchEvent(new Event('pointercancel'));
    page.dispatchEvent(new Event('pointerup'));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(drawn).toBe(1);
  });
});
