export { stackIdOf, type BookActionContext, type BookActionOutcome, type StackLookupMap } from './context';
export { buildStackLookup } from './stack-lookup';
export { glueSheets } from './glue';
export { unstackSheets } from './unstack';
export { cutSheets, type CutOutcome } from './cut';
export { createDeskSheet } from './desk-edits';
