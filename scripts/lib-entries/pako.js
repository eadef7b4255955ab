// The one DEFLATE implementation shared by the PDF, font and ZIP libraries.
export * from 'pako';
import * as pako from 'pako';
export default pako;
