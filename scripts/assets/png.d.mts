export function pngFile(width: number, height: number, colourType: number, rows: Buffer, extra?: Record<string, Buffer>): Buffer;
