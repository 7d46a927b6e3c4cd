// CPU of the browser while the game waits in the menu (while it listens for
// game pads, then once it stopped) and between frames at "Normal" speed:
// the page's renderer process, and the browser's other processes beside it, as
// a share of one core over SECONDS (default 10); then the frames a second at
// each speed, and how often "All out!" gives the browser a turn. Figures,
// never a failure.
//   node tests/web/cpuWait.mjs build-web/web [SECONDS]
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

import { Browser } from './cdp.mjs';

const pagesDir = resolve(process.argv[2] || 'build-web/web');
const seconds = Number(process.argv[3] || 10);
const clockTicks = 100;  // USER_HZ, the unit of /proc/PID/stat times

function statOf(pid) {
    try {
        const s = readFileSync(`/proc/${pid}/stat`, 'utf8');
        const f = s.slice(s.lastIndexOf(')') + 2).split(' ');
        return { ppid: Number(f[1]), cpu: Number(f[11]) + Number(f[12]) };
    } catch {
        return null;
    }
}

// The browser's processes by kind: renderer, gpu, utility, browser.
function processes(rootPid) {
    const all = new Map();
    for (const name of readdirSync('/proc')) {
        if (!/^\d+$/.test(name)) continue;
        const st = statOf(name);
        if (st) all.set(Number(name), st);
    }
    const ours = new Set([rootPid]);
    for (let grew = true; grew;) {
        grew = false;
        for (const [pid, st] of all) if (!ours.has(pid) && ours.has(st.ppid)) { ours.add(pid); grew = true; }
    }
    const out = [];
    for (const pid of ours) {
        let cmd = '';
        try { cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8'); } catch { continue; }
        const type = (cmd.match(/--type=([a-z-]+)/) || [, pid === rootPid ? 'browser' : 'other'])[1];
        out.push({ pid, type, cpu: all.get(pid).cpu });
    }
    return out;
}

const browser = await Browser.launch();
const page = await browser.newPage();
await page.navigate(pathToFileURL(join(pagesDir, 'gloz4-pc.html')).href);
await page.waitFor('gloz4.screen() && gloz4.run.ticksSeen >= 0', 'the menu');

async function measure(what) {
    const before = processes(browser.proc.pid);
    const t0 = performance.now();
    const ticks0 = await page.eval('gloz4.run.ticksSeen');
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const wall = (performance.now() - t0) / 1000;
    const ticks = (await page.eval('gloz4.run.ticksSeen')) - ticks0;
    const after = processes(browser.proc.pid);
    const byType = {};
    for (const p of after) {
        const b = before.find((q) => q.pid === p.pid);
        const used = (p.cpu - (b ? b.cpu : 0)) / clockTicks;
        byType[p.type] = (byType[p.type] || 0) + used;
    }
    const share = (s) => `${((100 * s) / wall).toFixed(2)} %`;
    const total = Object.values(byType).reduce((a, b) => a + b, 0);
    console.log(`${what}: ${ticks} clock ticks read in ${wall.toFixed(1)} s`);
    for (const [type, used] of Object.entries(byType).sort()) console.log(`  ${type.padEnd(10)} ${share(used)} of a core`);
    console.log(`  ${'all'.padEnd(10)} ${share(total)} of a core`);
}

await new Promise((r) => setTimeout(r, 3000));  // past the page's start
await measure('menu, waiting for a key, listening for pads');
// The page stops listening for pads after a minute untouched.
await page.waitFor('!gloz4.devices.padsListening()', 'the page to stop listening for pads', 90000);
await measure('menu, a minute untouched, not listening for pads');
await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' });
await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ' ', code: 'Space', windowsVirtualKeyCode: 32 });
await page.waitFor('gloz4.run.ticksSeen > 2', 'the game');
await measure('level 1 at "Normal" speed, the frames waiting between ticks');

// Frames a second at each speed. At "Normal" and "Slow" Gloz walks one cell a
// frame with Right held past the key repeat delay, across a room 33 cells wide;
// at "All out!" he crosses it too fast to see, so there the clock reads count
// (two a frame at that speed).
const work = mkdtempSync(join(tmpdir(), 'gloz4-bench-'));
const wall = '#'.repeat(40);
const open = '#' + ' '.repeat(38) + '#';
const rows = [wall, open.slice(0, 36) + '#\x9d##', open.slice(0, 36) + ' ###'];
for (let y = 3; y < 17; ++y) rows.push(open);
rows.push('#    \x01' + ' '.repeat(33) + '#', wall, wall);
const room = join(work, 'room.glz');
writeFileSync(room, Buffer.from(rows.map((r) => r + '\r\n').join(''), 'latin1'));
const key = (type, k) => page.send('Input.dispatchKeyEvent', { type, ...k });
const right = { key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39 };
const escape = { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 };
for (const [name, speed] of [['All out!', 'ffff'], ['Normal', '0000'], ['Slow', '0100']]) {
    await page.eval(`localStorage.setItem('gloz4/gloz.cfg', '000100${speed}0105')`);
    const { root } = await page.send('DOM.getDocument', {});
    const { nodeId } = await page.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
    await page.send('DOM.setFileInputFiles', { nodeId, files: [room] });
    await page.waitFor('gloz4.run.testFile && gloz4.run.ticksSeen > 2', 'the room');
    const glozX = `(() => { const c = gloz4.screen().cells; for (let x = 0; x < 40; ++x) if (c[(17 * 80 + x) * 2] === 2) return x; return -1; })()`;
    if (name === 'All out!') {
        const a = await page.eval('({ reads: gloz4.run.clockReads, yields: gloz4.run.yields, t: performance.now() })');
        await new Promise((r) => setTimeout(r, seconds * 1000));
        const b = await page.eval('({ reads: gloz4.run.clockReads, yields: gloz4.run.yields, t: performance.now() })');
        const s = (b.t - a.t) / 1000;
        console.log(`"${name}": ${((b.reads - a.reads) / 2 / s).toFixed(0)} frames a second, the browser given ${((b.yields - a.yields) / s).toFixed(0)} turns a second`);
    } else {
        await key('keyDown', right);
        await page.waitFor(`${glozX} >= 12`, 'Gloz to walk', 60000);
        const a = await page.eval(`({ x: ${glozX}, t: performance.now() })`);
        await page.waitFor(`${glozX} >= 36`, 'Gloz to cross the room', 60000);
        const b = await page.eval(`({ x: ${glozX}, t: performance.now() })`);
        await key('keyUp', right);
        console.log(`"${name}": ${((b.x - a.x) / ((b.t - a.t) / 1000)).toFixed(1)} frames a second`);
    }
    await key('keyDown', escape);
    await page.waitFor('!gloz4.run.testFile', 'the menu');
    await key('keyUp', escape);
}
rmSync(work, { recursive: true, force: true });
await browser.close();
