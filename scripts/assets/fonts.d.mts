export interface FontFace {
  readonly family: string;
  readonly served: string;
  readonly debianPackage: string;
  readonly source: string;
  readonly licence: 'ofl' | 'paratype';
}
export const FONT_FACES: readonly FontFace[];
export const LICENCE_FILE: string;
export const PDF_FONT_FILE: string;
export const SERVED_FONT_PATHS: readonly string[];
export function writeFonts(outAssetsDir: string, options?: { systemRoot?: string }): Promise<void>;
export function oflFromDebianCopyright(copyright: string): string;
export function paraTypeFromDebianCopyright(copyright: string): string;
