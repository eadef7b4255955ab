export interface Sound {
  readonly name: string;
  readonly durationMs: number;
  readonly description: string;
}
export const SOUNDS: readonly Sound[];
export const SERVED_SOUND_PATHS: readonly string[];
export function synthesizeSound(name: string): Float64Array;
export function writeSounds(outDir: string): Promise<void>;
