// CPU of the browser while the game waits between frames at "Normal" speed:
// the page's renderer process, and the browser's other processes beside it, as
// a share of one core over SECONDS (default 10). A figure, never a failure.
//   node tests/web/cpuWait.mjs build-web/web [SECONDS]
import { readFileSync, readdirSync } from 'node:fs';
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
await measure('menu, waiting for a key');
await page.send('Input.dispatchKeyEvent', { type: 'keyDown', key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' });
await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: ' ', code: 'Space', windowsVirtualKeyCode: 32 });
await page.waitFor('gloz4.run.ticksSeen > 2', 'the game');
await measure('level 1 at "Normal" speed, the frames waiting between ticks');
await browser.close();
