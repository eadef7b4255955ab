// Two Syncthing instances on this machine keeping two folders in step, as a novelist's
// desk computer and laptop would: loopback only (no discovery, relays, NAT traversal or
// usage reports), ports of their own, homes in temporary folders, a short watcher delay.
import { spawn, spawnSync, type ChildProcess } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { readFile, readdir, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import path from 'node:path';
import { makeTempDir, removeTempDir } from './ws-runner';

export interface SyncSide {
  name: string;
  folder: string;
  home: string;
  deviceId: string;
  listenPort: number;
  guiPort: number;
  apiKey: string;
  process: ChildProcess | null;
}

export interface SyncthingPair {
  sides: [SyncSide, SyncSide];
  /** Starts both instances (again); they find each other within a few seconds. */
  start(): Promise<void>;
  /** Stops both: the two computers are apart. */
  stop(): Promise<void>;
  /** Waits until each side has nothing left to fetch from the other. */
  settled(timeoutMs?: number): Promise<void>;
  close(): Promise<void>;
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address() as { port: number };
      server.close(() => resolve(port));
    });
  });
}

const escape = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');

function config(self: SyncSide, other: SyncSide, watcherDelayS: number): string {
  const device = (side: SyncSide) =>
    `  <device id="${side.deviceId}" name="${side.name}" compression="metadata" introducer="false" skipIntroductionRemovals="false" introducedBy=""><address>tcp://127.0.0.1:${side.listenPort}</address><paused>false</paused><autoAcceptFolders>false</autoAcceptFolders></device>`;
  return `<configuration version="36">
  <folder id="workspace" label="workspace" path="${escape(self.folder)}" type="sendreceive" rescanIntervalS="3600" fsWatcherEnabled="true" fsWatcherDelayS="${watcherDelayS}" ignorePerms="false" autoNormalize="true">
    <filesystemType>basic</filesystemType>
    <device id="${self.deviceId}" introducedBy=""></device>
    <device id="${other.deviceId}" introducedBy=""></device>
    <minDiskFree unit="%">0</minDiskFree>
    <versioning></versioning>
    <markerName>.stfolder</markerName>
    <maxConflicts>-1</maxConflicts>
  </folder>
${device(self)}
${device(other)}
  <gui enabled="true" tls="false" debugging="false"><address>127.0.0.1:${self.guiPort}</address><apikey>${self.apiKey}</apikey><theme>default</theme></gui>
  <options>
    <listenAddress>tcp://127.0.0.1:${self.listenPort}</listenAddress>
    <globalAnnounceEnabled>false</globalAnnounceEnabled>
    <localAnnounceEnabled>false</localAnnounceEnabled>
    <relaysEnabled>false</relaysEnabled>
    <natEnabled>false</natEnabled>
    <urAccepted>-1</urAccepted>
    <urSeen>3</urSeen>
    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
    <startBrowser>false</startBrowser>
    <crashReportingEnabled>false</crashReportingEnabled>
    <announceLANAddresses>false</announceLANAddresses>
    <minHomeDiskFree unit="%">0</minHomeDiskFree>
  </options>
</configuration>
`;
}

async function makeSide(name: string, folder: string): Promise<SyncSide> {
  const home = await makeTempDir();
  const run = spawnSync('syncthing', ['generate', `--home=${home}`, '--no-default-folder'], { encoding: 'utf8' });
  const out = `${run.stdout}${run.stderr}`;
  const deviceId = /Device ID: ([A-Z0-9-]+)/.exec(out)?.[1];
  if (!deviceId) throw new Error(`syncthing generate gave no device id: ${out}`);
  return { name, folder, home, deviceId, listenPort: await freePort(), guiPort: await freePort(), apiKey: randomBytes(16).toString('hex'), process: null };
}

async function rest(side: SyncSide, route: string): Promise<unknown> {
  const response = await fetch(`http://127.0.0.1:${side.guiPort}${route}`, { headers: { 'X-API-Key': side.apiKey } });
  if (!response.ok) throw new Error(`${route}: ${response.status}`);
  return response.json();
}

/** Every file below the folder with its text, but Syncthing's own marker folder. */
async function tree(folder: string): Promise<string> {
  const entries = await readdir(folder, { recursive: true, withFileTypes: true });
  const files: string[] = [];
  for (const entry of entries) {
    if (!entry.isFile()) continue;
    const full = path.join(entry.parentPath, entry.name);
    const rel = path.relative(folder, full);
    // Syncthing's own marker, and the partial files of its pulls, which it keeps to resume them
    if (rel.startsWith('.stfolder') || /^(\.syncthing\..*|~syncthing~.*)\.tmp$/.test(entry.name)) continue;
    files.push(`${rel}\n${await readFile(full, 'utf8').catch(() => '')}`);
  }
  return files.sort().join('\n\u0000');
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

export async function startSyncthingPair(folders: [string, string], watcherDelayS = 1): Promise<SyncthingPair> {
  const sides: [SyncSide, SyncSide] = [await makeSide('desk', folders[0]), await makeSide('laptop', folders[1])];
  await writeFile(path.join(sides[0].home, 'config.xml'), config(sides[0], sides[1], watcherDelayS));
  await writeFile(path.join(sides[1].home, 'config.xml'), config(sides[1], sides[0], watcherDelayS));

  const startSide = async (side: SyncSide) => {
    side.process = spawn('syncthing', ['serve', `--home=${side.home}`, '--no-browser', '--no-restart', '--no-upgrade', '--no-default-folder'], {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: { ...process.env, STNOUPGRADE: '1', STNORESTART: '1' },
    });
    let log = '';
    const keep = (chunk: Buffer) => {
      log = (log + chunk.toString()).slice(-4000);
    };
    side.process.stdout?.on('data', keep);
    side.process.stderr?.on('data', keep);
    for (let i = 0; i < 100; i++) {
      if (await rest(side, '/rest/system/ping').then(() => true, () => false)) return;
      await sleep(100);
    }
    throw new Error(`syncthing of ${side.name} did not answer: ${log}`);
  };
  const stopSide = async (side: SyncSide) => {
    const child = side.process;
    side.process = null;
    if (!child || child.exitCode !== null) return;
    await new Promise<void>((resolve) => {
      child.once('exit', () => resolve());
      child.kill('SIGTERM');
    });
  };
  const connected = async (side: SyncSide, other: SyncSide) => {
    const answer = (await rest(side, '/rest/system/connections')) as { connections: Record<string, { connected: boolean }> };
    return answer.connections[other.deviceId]?.connected === true;
  };
  const needs = async (side: SyncSide) => {
    const status = (await rest(side, '/rest/db/status?folder=workspace')) as { needTotalItems: number; state: string; inSyncFiles: number; globalFiles: number };
    return status.needTotalItems > 0 || status.state !== 'idle';
  };
  const completion = async (side: SyncSide, other: SyncSide) =>
    ((await rest(side, `/rest/db/completion?folder=workspace&device=${other.deviceId}`)) as { completion: number; needItems: number }).needItems;

  return {
    sides,
    start: async () => {
      await Promise.all(sides.map(startSide));
      for (let i = 0; i < 300 && !((await connected(sides[0], sides[1])) && (await connected(sides[1], sides[0]))); i++) await sleep(100);
    },
    stop: async () => {
      await Promise.all(sides.map(stopSide));
    },
    settled: async (timeoutMs = 60_000) => {
      const until = Date.now() + timeoutMs;
      let quiet = 0;
      // the watcher waits its delay before it even scans: settled is the two folders alike, and nothing to do, several checks in a row
      while (Date.now() < until) {
        await sleep(500);
        const busy =
          (await needs(sides[0])) ||
          (await needs(sides[1])) ||
          (await completion(sides[0], sides[1])) > 0 ||
          (await completion(sides[1], sides[0])) > 0 ||
          (await tree(sides[0].folder)) !== (await tree(sides[1].folder));
        quiet = busy ? 0 : quiet + 1;
        if (quiet >= Math.max(4, watcherDelayS * 2 + 2)) return;
      }
      const [a, b] = [(await tree(sides[0].folder)).split('\n\u0000'), (await tree(sides[1].folder)).split('\n\u0000')];
      const differ = [...a.filter((file) => !b.includes(file)), ...b.filter((file) => !a.includes(file))].map((file) => file.split('\n')[0]);
      throw new Error(`the two folders did not come into step: ${[...new Set(differ)].join(', ')}`);
    },
    close: async () => {
      await Promise.all(sides.map(stopSide));
      await Promise.all(sides.map((side) => removeTempDir(side.home)));
    },
  };
}
