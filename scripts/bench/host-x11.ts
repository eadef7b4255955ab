// Just enough of the X11 protocol for the start-up benchmark to watch a display the way a
// person would: which top-level window was mapped and when, what its pixels show, and
// key presses sent through the XTEST extension. It talks to the server's Unix socket
// itself, so that polling the screen costs a round trip instead of a process per look.
import { readFileSync } from 'node:fs';
import { connect, type Socket } from 'node:net';
import { pngFile } from '../assets/png.mjs';

export interface MappedWindow {
  window: number;
  at: number;
}

interface Pending {
  resolve(reply: Buffer): void;
  reject(error: Error): void;
}

const pad4 = (n: number): number => (4 - (n % 4)) % 4;

/** The cookie for `displayNumber` from the Xauthority file, when there is one. */
function authCookie(displayNumber: string): { name: Buffer; data: Buffer } | null {
  const file = process.env.XAUTHORITY;
  if (!file) return null;
  let bytes: Buffer;
  try {
    bytes = readFileSync(file);
  } catch {
    return null;
  }
  let at = 0;
  const field = (): Buffer => {
    const length = bytes.readUInt16BE(at);
    const value = bytes.subarray(at + 2, at + 2 + length);
    at += 2 + length;
    return value;
  };
  while (at + 2 <= bytes.length) {
    at += 2; // family
    field(); // address
    const number = field().toString('latin1');
    const name = field();
    const data = field();
    if (number === displayNumber && name.toString('latin1') === 'MIT-MAGIC-COOKIE-1') return { name, data };
  }
  return null;
}

export class X11Display {
  root = 0;
  width = 0;
  height = 0;
  /** Top-level windows mapped since `connect`, in order. */
  readonly mapped: MappedWindow[] = [];
  private sequence = 0;
  private readonly pending = new Map<number, Pending>();
  private buffer = Buffer.alloc(0);
  private xtestOpcode = 0;
  private minKeycode = 8;
  private keysyms: number[][] = [];

  private constructor(private readonly socket: Socket) {}

  static async open(display = process.env.DISPLAY ?? ''): Promise<X11Display> {
    const match = /^:(\d+)/.exec(display);
    if (!match) throw new Error(`cannot read the display number of DISPLAY=${display}`);
    const socket = connect(`/tmp/.X11-unix/X${match[1]}`);
    await new Promise<void>((resolve, reject) => {
      socket.once('connect', resolve);
      socket.once('error', reject);
    });
    const x = new X11Display(socket);
    await x.handshake(authCookie(match[1]!));
    socket.on('data', (chunk: Buffer) => x.receive(chunk));
    await x.watchRoot();
    await x.setUpXtest();
    return x;
  }

  close(): void {
    this.socket.destroy();
  }

  private async handshake(cookie: { name: Buffer; data: Buffer } | null): Promise<void> {
    const name = cookie?.name ?? Buffer.alloc(0);
    const data = cookie?.data ?? Buffer.alloc(0);
    const head = Buffer.alloc(12);
    head.write('l', 0, 'latin1');
    head.writeUInt16LE(11, 2);
    head.writeUInt16LE(0, 4);
    head.writeUInt16LE(name.length, 6);
    head.writeUInt16LE(data.length, 8);
    this.socket.write(Buffer.concat([head, name, Buffer.alloc(pad4(name.length)), data, Buffer.alloc(pad4(data.length))]));
    let reply = Buffer.alloc(0);
    await new Promise<void>((resolve, reject) => {
      const onData = (chunk: Buffer): void => {
        reply = Buffer.concat([reply, chunk]);
        if (reply.length < 8) return;
        const total = 8 + reply.readUInt16LE(6) * 4;
        if (reply.length < total) return;
        this.socket.off('data', onData);
        if (reply[0] !== 1) reject(new Error(`the X server refused the connection: ${reply.subarray(8, 8 + reply[1]!).toString('latin1')}`));
        else resolve();
      };
      this.socket.on('data', onData);
    });
    const vendorLength = reply.readUInt16LE(24);
    const formats = reply[29]!;
    this.minKeycode = reply[34]!;
    const screen = 40 + vendorLength + pad4(vendorLength) + formats * 8;
    this.root = reply.readUInt32LE(screen);
    this.width = reply.readUInt16LE(screen + 20);
    this.height = reply.readUInt16LE(screen + 22);
    this.maxKeycode = reply[35]!;
  }

  private maxKeycode = 255;

  private receive(chunk: Buffer): void {
    this.buffer = Buffer.concat([this.buffer, chunk]);
    for (;;) {
      if (this.buffer.length < 32) return;
      const kind = this.buffer[0]! & 0x7f;
      const length = kind === 1 ? 32 + this.buffer.readUInt32LE(4) * 4 : 32;
      if (this.buffer.length < length) return;
      const message = this.buffer.subarray(0, length);
      this.buffer = this.buffer.subarray(length);
      const sequence = message.readUInt16LE(2);
      if (kind === 0) {
        const waiting = this.pending.get(sequence);
        this.pending.delete(sequence);
        waiting?.reject(new Error(`X error ${message[1]} for request ${sequence}`));
      } else if (kind === 1) {
        const waiting = this.pending.get(sequence);
        this.pending.delete(sequence);
        waiting?.resolve(message);
      } else if (kind === 19) {
        // MapNotify: override-redirect windows (menus, tooltips) are not the application's window.
        if (message[12] === 0) this.mapped.push({ window: message.readUInt32LE(8), at: Date.now() });
      }
    }
  }

  private send(request: Buffer, expectReply: boolean): Promise<Buffer> {
    this.sequence = (this.sequence + 1) & 0xffff;
    this.socket.write(request);
    if (!expectReply) return Promise.resolve(Buffer.alloc(0));
    return new Promise((resolve, reject) => this.pending.set(this.sequence, { resolve, reject }));
  }

  /** SubstructureNotify on the root: a MapNotify for every top-level window. */
  private async watchRoot(): Promise<void> {
    const request = Buffer.alloc(16);
    request[0] = 2; // ChangeWindowAttributes
    request.writeUInt16LE(4, 2);
    request.writeUInt32LE(this.root, 4);
    request.writeUInt32LE(0x800, 8); // event-mask
    request.writeUInt32LE(0x80000, 12); // SubstructureNotify
    await this.send(request, false);
    await this.sync();
  }

  /** A round trip: everything sent before has been handled. */
  async sync(): Promise<void> {
    const request = Buffer.alloc(4);
    request[0] = 43; // GetInputFocus
    request.writeUInt16LE(1, 2);
    await this.send(request, true);
  }

  private async setUpXtest(): Promise<void> {
    const name = Buffer.from('XTEST', 'latin1');
    const request = Buffer.alloc(8 + name.length + pad4(name.length));
    request[0] = 98; // QueryExtension
    request.writeUInt16LE(request.length / 4, 2);
    request.writeUInt16LE(name.length, 4);
    name.copy(request, 8);
    const reply = await this.send(request, true);
    if (reply[8] !== 1) throw new Error('the X server has no XTEST extension');
    this.xtestOpcode = reply[9]!;
    const count = this.maxKeycode - this.minKeycode + 1;
    const mapping = Buffer.alloc(8);
    mapping[0] = 101; // GetKeyboardMapping
    mapping.writeUInt16LE(2, 2);
    mapping[4] = this.minKeycode;
    mapping[5] = count;
    const keys = await this.send(mapping, true);
    const perKey = keys[1]!;
    this.keysyms = [];
    for (let k = 0; k < count; k++) {
      const syms: number[] = [];
      for (let s = 0; s < perKey; s++) syms.push(keys.readUInt32LE(32 + (k * perKey + s) * 4));
      this.keysyms.push(syms);
    }
  }

  /** The keycode that gives this Latin-1 character without a modifier. */
  keycodeFor(char: string): number {
    const keysym = char.charCodeAt(0);
    const index = this.keysyms.findIndex((syms) => syms[0] === keysym);
    if (index < 0) throw new Error(`no key types ${JSON.stringify(char)}`);
    return this.minKeycode + index;
  }

  private fakeInput(type: number, detail: number, x = 0, y = 0): Promise<Buffer> {
    const request = Buffer.alloc(36);
    request[0] = this.xtestOpcode;
    request[1] = 2; // FakeInput
    request.writeUInt16LE(9, 2);
    request[4] = type;
    request[5] = detail;
    request.writeUInt32LE(0, 8); // now
    request.writeUInt32LE(type === 6 ? this.root : 0, 12);
    request.writeInt16LE(x, 24);
    request.writeInt16LE(y, 26);
    return this.send(request, false);
  }

  async movePointer(x: number, y: number): Promise<void> {
    await this.fakeInput(6, 0, x, y);
    await this.sync();
  }

  async pressKey(char: string): Promise<void> {
    const code = this.keycodeFor(char);
    await this.fakeInput(2, code);
    await this.fakeInput(3, code);
    await this.sync();
  }

  /** The pixels of a rectangle of the screen as 0xRRGGBB values, row by row. */
  async pixels(x: number, y: number, width: number, height: number): Promise<number[]> {
    const request = Buffer.alloc(20);
    request[0] = 73; // GetImage
    request[1] = 2; // ZPixmap
    request.writeUInt16LE(5, 2);
    request.writeUInt32LE(this.root, 4);
    request.writeInt16LE(x, 8);
    request.writeInt16LE(y, 10);
    request.writeUInt16LE(width, 12);
    request.writeUInt16LE(height, 14);
    request.writeUInt32LE(0xffffffff, 16);
    const reply = await this.send(request, true);
    const out: number[] = [];
    for (let i = 0; i < width * height; i++) out.push(reply.readUInt32LE(32 + i * 4) & 0xffffff);
    return out;
  }

  /** Where a window stands on the screen and how large it is. */
  async geometry(window: number): Promise<{ x: number; y: number; width: number; height: number }> {
    const request = Buffer.alloc(8);
    request[0] = 14; // GetGeometry
    request.writeUInt16LE(2, 2);
    request.writeUInt32LE(window, 4);
    const reply = await this.send(request, true);
    return { x: reply.readInt16LE(12), y: reply.readInt16LE(14), width: reply.readUInt16LE(16), height: reply.readUInt16LE(18) };
  }
}

/** A PNG of a rectangle of the screen, for looking at what a run showed. */
export async function screenPng(x: X11Display, left: number, top: number, width: number, height: number): Promise<Buffer> {
  const rows = Buffer.alloc((width * 3 + 1) * height);
  // A few rows per request keeps each reply well under the server's request size.
  for (let row = 0; row < height; row += 64) {
    const count = Math.min(64, height - row);
    const pixels = await x.pixels(left, top + row, width, count);
    for (let r = 0; r < count; r++) {
      const at = (row + r) * (width * 3 + 1);
      for (let c = 0; c < width; c++) {
        const rgb = pixels[r * width + c]!;
        rows[at + 1 + c * 3] = (rgb >> 16) & 0xff;
        rows[at + 2 + c * 3] = (rgb >> 8) & 0xff;
        rows[at + 3 + c * 3] = rgb & 0xff;
      }
    }
  }
  return pngFile(width, height, 2, rows);
}
