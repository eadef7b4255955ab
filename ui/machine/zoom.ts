// The machine zoom: the writer leans in or back in fixed steps between two bounds.
import { MAX_MACHINE_ZOOM, MIN_MACHINE_ZOOM } from '../core';

export const ZOOM_STEP = 0.08;
const EDGE = 0.001;

/** The zoom after one press; the caller stores it only when it changed. */
export function steppedZoom(zoom: number, direction: 1 | -1): number {
  return Math.min(MAX_MACHINE_ZOOM, Math.max(MIN_MACHINE_ZOOM, zoom + direction * ZOOM_STEP));
}

export function roundZoom(zoom: number): number {
  return Math.round(zoom * 100) / 100;
}

export function canZoomIn(zoom: number): boolean {
  return zoom < MAX_MACHINE_ZOOM - EDGE;
}

export function canZoomOut(zoom: number): boolean {
  return zoom > MIN_MACHINE_ZOOM + EDGE;
}
