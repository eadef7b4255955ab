// The PDF export module: the only place that pulls pdf-lib and fontkit into the page.
export { PDFDocument, StandardFonts, rgb, PageSizes } from 'pdf-lib';
export { default as fontkit } from '@pdf-lib/fontkit';
