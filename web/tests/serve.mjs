// Serves a page folder of the web player on 127.0.0.1 until stopped:
//
//   node web/tests/serve.mjs [DIR [PORT]]
//
// DIR defaults to build/web/page, PORT to 8000 (`make web-serve`). The
// server is the tests' own (lib.mjs): the right types for .wasm and the
// rest, nothing cached, nothing outside DIR.
import path from 'node:path';
import { root, serve } from './lib.mjs';

const dir = path.resolve(process.argv[2] || path.join(root, 'build', 'web', 'page'));
const port = Number(process.argv[3] || 8000);
try {
  const { base } = await serve(dir, {}, port);
  console.log(`Serving ${dir} on ${base} (Ctrl+C stops)`);
} catch (e) {
  console.error(`serve: cannot serve on 127.0.0.1:${port}: ${e.message}`);
  process.exit(1);
}
