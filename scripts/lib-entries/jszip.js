// The library's own sources (not its prebuilt browser file, which carries a private copy of pako).
import JSZip from 'jszip/lib/index.js';
export default JSZip;
