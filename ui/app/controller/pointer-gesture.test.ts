import { describe, expect, it } from 'vitest';
import { watchPointerGesture } from './pointer-gesture';

const tick = (): Promise<void> => new Promise((resolve) => setTimeout(resolve, 0));

describe('a drawing from the background', () => {
  it('waits for a held pointer to be let go and for an open menu to close', async () => {
    const page = new EventTarget();
    let menuOpen = false;
    const gesture = watchPointerGesture(page as unknown as Window, () => menuOpen);
    const drawn: string[] = [];

    gesture.afterGesture(() => drawn.push('idle'));
    expect(drawn).toEqual(['idle']);

    page.dispatchEvent(new Event('pointerdown'));
    gesture.afterGesture(() => drawn.push('after drag'));
    await tick();
    expect(drawn).toEqual(['idle']);
    // the drop opens a menu: the drawing keeps waiting
    menuOpen = true;
    page.dispatchEvent(new Event('pointerup'));
    await tick();
    expect(drawn).toEqual(['idle']);

    gesture.afterGesture(() => drawn.push('under menu'));
    menuOpen = false;
    page.dispatchEvent(new Event('click'));
    await tick();
    expect(drawn).toEqual(['idle', 'after drag', 'under menu']);
  });
});
