export {
  createPlatenKnob,
  knobGeometry,
  mountPlatenKnob,
  type KnobGeometry,
  type PlatenKnob,
  type PlatenKnobOptions,
  type StepReport,
  type StepSource,
} from './platen-knob';
