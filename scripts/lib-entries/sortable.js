// Drag and drop of the structure view's parts, chapters and sheets.
export * from 'sortablejs';
import Sortable from 'sortablejs';
export default Sortable;
