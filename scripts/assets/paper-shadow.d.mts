export const SHADOW_OUT: number;
export const SHADOW_IN: number;
export const SHADOW_PICTURE_SIZE: number;
export function paperShadowAlpha(x: number, y: number): number;
export function paperShadowPng(): Buffer;
export function paperShadowStyles(): string;
