#!/usr/bin/env node
// Prints how the interface's folders depend on each other, floor by floor, and every import
// that breaks the layout: an arrow to a floor the importer may not use, a reach past another
// folder's index.ts, and a cycle between folders or between files. Exits 1 when it finds any.
//
//   node scripts/deps-graph.mjs            the picture and the problems
//   node scripts/deps-graph.mjs --quiet    the problems alone
import ts from 'typescript';
import { readdirSync, readFileSync, existsSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const quiet = process.argv.includes('--quiet');

// Each floor uses only the floors listed for it. `typesOnly` floors may be imported with
// `import type` alone (a screen knows the store's records, never the store); `only` names
// what a floor may take from another (export takes the machine's sheet painter, nothing else).
const floors = [
  { name: 'core', prefix: 'ui/core', uses: [] },
  { name: 'model', prefix: 'ui/model', uses: ['core'] },
  { name: 'storage', prefix: 'ui/storage', uses: ['core', 'model'] },
  { name: 'machine', prefix: 'ui/machine', uses: ['core'] },
  { name: 'books', prefix: 'ui/books', uses: ['core', 'model', 'machine'], typesOnly: ['storage'] },
  { name: 'export', prefix: 'ui/export', uses: ['core', 'model', 'storage', 'machine'], only: { machine: ['SheetImage', 'renderSheetPng'] } },
  { name: 'app', prefix: 'ui/app', uses: ['core', 'model', 'storage', 'machine', 'books', 'export'] },
];
const topFloor = { name: 'tests', uses: floors.map((f) => f.name) };

function floorOf(file) {
  return floors.find((f) => file === f.prefix || file.startsWith(`${f.prefix}/`)) ?? topFloor;
}

const isTest = (file) => /\.test\.ts$|(^|\/)(test-support|tests)\/|\.fixture\.ts$|^tests\/|^scripts\//.test(file);

function walk(dir, out = []) {
  for (const entry of readdirSync(path.join(root, dir), { withFileTypes: true })) {
    const rel = `${dir}/${entry.name}`;
    if (entry.isDirectory()) walk(rel, out);
    else if (entry.name.endsWith('.ts') && !entry.name.endsWith('.d.ts')) out.push(rel);
  }
  return out;
}

const files = ['ui', 'tests', 'scripts/bench'].filter((d) => existsSync(path.join(root, d))).flatMap((d) => walk(d));

function resolve(from, specifier) {
  if (!specifier.startsWith('.')) return null;
  const base = path.posix.normalize(path.posix.join(path.posix.dirname(from), specifier));
  for (const candidate of [base, `${base}.ts`, `${base}/index.ts`]) {
    const full = path.join(root, candidate);
    if (existsSync(full) && statSync(full).isFile()) return candidate;
  }
  return null;
}

/** The relative imports of a file, each with whether it brings in types alone. */
function importsOf(file) {
  const source = ts.createSourceFile(file, readFileSync(path.join(root, file), 'utf8'), ts.ScriptTarget.ES2022, false);
  const found = [];
  const add = (specifier, typeOnly, names = ['*']) => {
    const target = resolve(file, specifier);
    if (target) found.push({ target, typeOnly, names });
  };
  const namesOf = (bindings) => (bindings && 'elements' in bindings ? bindings.elements.map((e) => (e.propertyName ?? e.name).text) : ['*']);
  for (const st of source.statements) {
    if (ts.isImportDeclaration(st) && ts.isStringLiteral(st.moduleSpecifier)) {
      const clause = st.importClause;
      const namedOnlyTypes =
        clause?.namedBindings && ts.isNamedImports(clause.namedBindings) && !clause.name &&
        clause.namedBindings.elements.length > 0 && clause.namedBindings.elements.every((e) => e.isTypeOnly);
      add(st.moduleSpecifier.text, Boolean(clause?.isTypeOnly || namedOnlyTypes), clause?.name ? ['default'] : namesOf(clause?.namedBindings));
    } else if (ts.isExportDeclaration(st) && st.moduleSpecifier && ts.isStringLiteral(st.moduleSpecifier)) {
      const namedOnlyTypes =
        st.exportClause && ts.isNamedExports(st.exportClause) && st.exportClause.elements.length > 0 &&
        st.exportClause.elements.every((e) => e.isTypeOnly);
      add(st.moduleSpecifier.text, Boolean(st.isTypeOnly || namedOnlyTypes), namesOf(st.exportClause));
    }
  }
  // import('…') with a literal path, as tests load modules
  const visit = (node) => {
    if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword) {
      const [arg] = node.arguments;
      if (arg && ts.isStringLiteral(arg)) add(arg.text, false);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

const folderOf = (file) => path.posix.dirname(file);

/**
 * The folder that stands for a file in the picture: core, model, storage, machine and
 * export are one unit each with their inner folders; books and app are a unit per folder
 * below them (each screen, each part of the application).
 */
function unitOf(file) {
  const parts = folderOf(file).split('/');
  if (parts[0] !== 'ui') return parts.slice(0, 2).join('/');
  if (parts[1] === 'books' || parts[1] === 'app') return parts.slice(0, 3).join('/');
  return parts.slice(0, 2).join('/');
}
const edges = files.map((file) => ({ file, imports: importsOf(file) }));

// --- problems -----------------------------------------------------------------------------

const upward = [];
const pastIndex = [];
for (const { file, imports } of edges) {
  // a test stands on top of everything: it may arrange its fixture with any floor
  const from = isTest(file) ? topFloor : floorOf(file);
  for (const { target, typeOnly, names } of imports) {
    const to = floorOf(target);
    if (to !== from && to !== topFloor) {
      const allowed = from.uses.includes(to.name) || (typeOnly && (from.typesOnly ?? []).includes(to.name));
      if (!allowed) upward.push(`${file} -> ${target}${typeOnly ? ' (types)' : ''}   [${from.name} may not use ${to.name}]`);
      const only = from.only?.[to.name];
      const beyond = only ? names.filter((name) => !only.includes(name)) : [];
      if (allowed && beyond.length > 0) upward.push(`${file} -> ${target} { ${beyond.join(', ')} }   [${from.name} takes only ${only.join(', ')} of ${to.name}]`);
    }
    // Inside its own folder (or a folder above it, of which it is a part) a file imports
    // what it likes; another folder of the product is used through its index.ts. Test
    // helpers are not the product's folders: tests take the helper they need.
    const fromDir = folderOf(file);
    const toDir = folderOf(target);
    const ownBusiness = fromDir === toDir || fromDir.startsWith(`${toDir}/`);
    const product = target.startsWith('ui/') && !isTest(target);
    if (product && !ownBusiness && path.posix.basename(target) !== 'index.ts') {
      pastIndex.push({ line: `${file} -> ${target}`, test: isTest(file) });
    }
  }
}

/** Strongly connected components with more than one member (Tarjan). */
function cycles(nodes, next) {
  let counter = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const found = [];
  const connect = (v) => {
    index.set(v, counter);
    low.set(v, counter);
    counter += 1;
    stack.push(v);
    onStack.add(v);
    for (const w of next(v)) {
      if (!index.has(w)) {
        connect(w);
        low.set(v, Math.min(low.get(v), low.get(w)));
      } else if (onStack.has(w)) low.set(v, Math.min(low.get(v), index.get(w)));
    }
    if (low.get(v) === index.get(v)) {
      const component = [];
      let w;
      do {
        w = stack.pop();
        onStack.delete(w);
        component.push(w);
      } while (w !== v);
      if (component.length > 1) found.push(component.sort());
    }
  };
  for (const v of nodes) if (!index.has(v)) connect(v);
  return found;
}

const fileNext = new Map(edges.map(({ file, imports }) => [file, [...new Set(imports.map((i) => i.target))]]));
const fileCycles = cycles(files, (f) => fileNext.get(f) ?? []);

// The product's folders (tests and their helpers left out: they sit on top of everything).
const productFiles = files.filter((f) => f.startsWith('ui/') && !isTest(f));
const folderNext = new Map();
for (const file of productFiles) {
  const from = unitOf(file);
  const set = folderNext.get(from) ?? new Set();
  folderNext.set(from, set);
  for (const { target } of importsOf(file)) {
    if (!isTest(target) && unitOf(target) !== from) set.add(unitOf(target));
  }
}
const folderCycles = cycles([...folderNext.keys()].sort(), (d) => [...(folderNext.get(d) ?? [])]);

// Folders some file outside them imports: those need an index.ts.
const usedFromOutside = new Set();
for (const { file, imports } of edges) {
  for (const { target } of imports) {
    const dir = folderOf(target);
    if (folderOf(file) !== dir && !folderOf(file).startsWith(`${dir}/`)) usedFromOutside.add(dir);
  }
}

// --- picture ------------------------------------------------------------------------------

if (!quiet) {
  console.log('Folders, floor by floor (product code; each line: folder -> the folders it imports)');
  for (const floor of floors) {
    const dirs = [...folderNext.keys()].filter((d) => floorOf(`${d}/x.ts`) === floor).sort();
    if (dirs.length === 0) continue;
    console.log(`\n${floor.name}  (may use: ${[...floor.uses, ...(floor.typesOnly ?? []).map((t) => `${t} types`)].join(', ') || 'nothing of ours'})`);
    for (const dir of dirs) {
      const targets = [...folderNext.get(dir)].sort();
      const count = productFiles.filter((f) => unitOf(f) === dir).length;
      const bare = productFiles
        .filter((f) => unitOf(f) === dir)
        .map(folderOf)
        .filter((d, i, all) => all.indexOf(d) === i && usedFromOutside.has(d) && !existsSync(path.join(root, d, 'index.ts')));
      const hasIndex = bare.length > 0 ? `  [no index.ts: ${bare.join(', ')}]` : '';
      console.log(`  ${dir} (${count})${hasIndex} -> ${targets.join(', ') || '-'}`);
    }
  }
  console.log('');
}

const section = (title, lines) => {
  console.log(`${title}: ${lines.length}`);
  for (const line of lines) console.log(`  ${line}`);
};
section('Arrows to a floor the importer may not use', upward);
section('Product imports past another folder\'s index.ts', pastIndex.filter((p) => !p.test).map((p) => p.line));
section('Test imports past another folder\'s index.ts', pastIndex.filter((p) => p.test).map((p) => p.line));
section('Folder cycles', folderCycles.map((c) => c.join(' <-> ')));
section('File cycles', fileCycles.map((c) => c.join(' <-> ')));

process.exitCode = upward.length + pastIndex.length + folderCycles.length + fileCycles.length > 0 ? 1 : 0;
