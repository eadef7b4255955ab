// The EPUB export module: the only place that pulls JSZip into the page.
export { default as JSZip } from 'jszip';
