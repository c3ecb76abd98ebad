// Bundles one console web client into a classic script for Chromium 102
// (QtWebEngine 6.4), which runs no ES modules from file://.
// Usage: node build.mjs <node_modules folder> <entry .js> <output .js>
import { createRequire } from 'node:module';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

const [modules, entry, outfile] = process.argv.slice(2);
const esbuild = createRequire(path.join(modules, 'noop.js'))('esbuild');

// noVNC probes H.264 decoding with a top-level await, which a classic script
// cannot hold. The probe's answer is only read once a connection runs, so it
// is assigned when the promise settles instead.
const topLevelAwait = {
  name: 'no-top-level-await',
  setup(build) {
    build.onLoad({ filter: /novnc[\\/]core[\\/]util[\\/]browser\.js$/ }, async (args) => {
      const source = await readFile(args.path, 'utf8');
      const awaited = 'supportsWebCodecsH264Decode = await _checkWebCodecsH264DecodeSupport();';
      if (!source.includes(awaited)) {
        throw new Error('noVNC changed its H.264 probe; revisit build.mjs');
      }
      const settled = '_checkWebCodecsH264DecodeSupport().then((v) => { supportsWebCodecsH264Decode = v; });';
      return { contents: source.replace(awaited, settled), loader: 'js' };
    });
  },
};

await esbuild.build({
  entryPoints: [entry],
  outfile,
  bundle: true,
  format: 'iife',
  target: 'chrome102',
  minify: true,
  logLevel: 'warning',
  nodePaths: [modules],
  plugins: [topLevelAwait],
});
