import fontkit from '@pdf-lib/fontkit';
export default fontkit;
