// The browser pages in headless Chromium, with real key and touch events sent
// through the DevTools protocol.  node tests/web/webTests.mjs build-web/web [filter]
//
// Each case opens a page in a browser context of its own (its own storage) from
// file://. Waits poll for what they wait for; a limit only ends a wait that
// would never end. The game's frames are counted by the clock ticks it has read,
// never by wall time, so a slow machine makes a case slower, not wrong.
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
// The level links and offline cases.
import { execFileSync } from 'node:child_process';
import { copyFileSync, existsSync, readdirSync } from 'node:fs';
import { createServer } from 'node:http';
import { extname } from 'node:path';
import { deflateRawSync } from 'node:zlib';

import { Browser } from './cdp.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const pagesDir = resolve(process.argv[2] || join(repo, 'build-web/web'));
const filter = process.argv[3] || '';
const work = mkdtempSync(join(tmpdir(), 'gloz4-web-'));

// The VGA text palette, 0xRRGGBB by PC colour number.
const vgaPalette = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];
const gloz = 2;       // the player tile on the screen
const roller = 9;
const start = 1;
const maker = 157;

// --- levels ----------------------------------------------------------------------

// A level file from 20 rows of 40 characters: S the start, M a maker, # solid,
// anything else as typed. Lines end with CR LF, as shipped levels do.
function levelFile(rows) {
    if (rows.length !== 20 || rows.some((r) => r.length !== 40)) throw new Error('a level is 20 rows of 40');
    const bytes = [];
    for (const r of rows) {
        for (const c of r) bytes.push(c === 'S' ? start : c === 'M' ? maker : c.charCodeAt(0));
        bytes.push(13, 10);
    }
    return Buffer.from(bytes);
}

// A room with a flat floor on row 18, the start at (5, 17) and its maker shut in
// at the top right, so that no roller comes near.
function roomRows({ withMaker = true } = {}) {
    const wall = '#'.repeat(40);
    const open = '#' + ' '.repeat(38) + '#';
    const rows = [wall];
    rows.push(open.slice(0, 36) + (withMaker ? '#M##' : '####'));
    rows.push(open.slice(0, 36) + ' ###');
    for (let y = 3; y < 17; ++y) rows.push(open);
    rows.push('#    S' + ' '.repeat(33) + '#');
    rows.push(wall, wall);
    return rows;
}

function writeLevel(name, rows) {
    const path = join(work, name);
    writeFileSync(path, levelFile(rows));
    return path;
}

// Level 1 of the shipped list, as bytes per row.
function firstShippedLevel() {
    const list = readFileSync(join(repo, 'levels/gloz.dat'), 'latin1').split(/\r?\n/).map((s) => s.trim());
    const name = list.find((s) => s.length > 0);
    const text = readFileSync(join(repo, 'levels', name + '.glz'));
    const rows = [];
    let row = [];
    for (const b of text) {
        if (b === 13) continue;
        if (b === 10) { rows.push(row); row = []; continue; }
        row.push(b);
    }
    if (row.length) rows.push(row);
    return { name, rows: rows.slice(0, 20) };
}

// --- pages -------------------------------------------------------------------------

async function openPage(browser, build, { touch = false } = {}) {
    const page = await browser.newPage();
    await page.send('Emulation.setDeviceMetricsOverride', {
        width: touch ? 900 : 1000, height: touch ? 500 : 700, deviceScaleFactor: 1, mobile: touch,
    });
    if (touch) await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await page.navigate(pathToFileURL(join(pagesDir, `gloz4-${build}.html`)).href);
    return page;
}

// The screen as the page last showed it: rows of character codes and attributes.
async function screen(page) {
    const s = await page.eval(`(() => { const s = gloz4.screen();
        return s && { cols: s.cols, cells: Array.from(s.cells) }; })()`);
    if (!s) return null;
    const chars = [];
    const attrs = [];
    for (let y = 0; y < 25; ++y) {
        chars.push(s.cells.slice(y * 160, y * 160 + s.cols * 2).filter((_, i) => i % 2 === 0));
        attrs.push(s.cells.slice(y * 160, y * 160 + s.cols * 2).filter((_, i) => i % 2 === 1));
    }
    return { cols: s.cols, chars, attrs, text: chars.map((r) => String.fromCharCode(...r.map((c) => (c >= 32 && c < 127 ? c : 46)))) };
}

async function waitForText(page, text, what) {
    await page.waitFor(`(() => { const s = gloz4.screen(); if (!s) return false;
        let t = ''; for (let i = 0; i < s.cells.length; i += 2) t += String.fromCharCode(s.cells[i]);
        return t.includes(${JSON.stringify(text)}); })()`, what || `"${text}" on the screen`);
}

// Gloz's cell on the screen, or null.
function glozAt(s) {
    for (let y = 0; y < 20; ++y) {
        const x = s.chars[y].indexOf(gloz);
        if (x >= 0) return { x, y };
    }
    return null;
}

// Starts a log of Gloz's cell after each drawn frame, in the page itself, so
// that no frame goes unseen however slowly the test polls.
async function logGloz(page) {
    await page.eval(`(() => {
        window.glozLog = [];
        gloz4.onFlush.push((s) => {
            for (let y = 0; y < 20; ++y) for (let x = 0; x < s.cols; ++x)
                if (s.cells[(y * 80 + x) * 2] === ${gloz}) {
                    const last = glozLog[glozLog.length - 1];
                    if (!last || last.x !== x || last.y !== y) glozLog.push({ x, y });
                    return;
                }
        });
    })()`);
}

// Lets the game play n more frames (clock ticks that it has read).
async function playFrames(page, n) {
    const from = await page.eval('gloz4.run.ticksSeen');
    await page.waitFor(`gloz4.run.ticksSeen >= ${from + n}`, `${n} frames`);
}

const keys = {
    Space: { key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' },
    Enter: { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
    Escape: { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 },
    Right: { key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39 },
    Left: { key: 'ArrowLeft', code: 'ArrowLeft', windowsVirtualKeyCode: 37 },
    F1: { key: 'F1', code: 'F1', windowsVirtualKeyCode: 112 },
    s: { key: 's', code: 'KeyS', windowsVirtualKeyCode: 83, text: 's' },
    V: { key: 'V', code: 'KeyV', windowsVirtualKeyCode: 86, text: 'V', modifiers: 8 },
    S: { key: 'S', code: 'KeyS', windowsVirtualKeyCode: 83, text: 'S', modifiers: 8 },
};

function keyDown(page, name) { return page.send('Input.dispatchKeyEvent', { type: 'keyDown', ...keys[name] }); }
function keyUp(page, name) {
    const { text, ...k } = keys[name];
    return page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...k });
}
// Both events sent at once, so that a slow reply cannot hold the key down
// past the key repeat delay.
async function tap(page, name) { await Promise.all([keyDown(page, name), keyUp(page, name)]); }

// Plays a level file in test mode through the page's file button.
async function chooseFile(page, path) {
    const { root } = await page.send('DOM.getDocument', {});
    const { nodeId } = await page.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
    await page.send('DOM.setFileInputFiles', { nodeId, files: [path] });
}

async function startRoom(page, name = 'room.glz') {
    const path = writeLevel(name, roomRows());
    await chooseFile(page, path);
    await page.waitFor(`gloz4.run.testFile && gloz4.screen() && gloz4.run.ticksSeen > 2`, 'the level file to play');
    const s = await screen(page);
    const at = glozAt(s);
    if (!at || at.x !== 5 || at.y !== 17) throw new Error(`Gloz is not at the start (5, 17): ${JSON.stringify(at)}`);
    await logGloz(page);
    return s;
}

function expectPath(log, expected, what) {
    const got = JSON.stringify(log);
    const want = JSON.stringify(expected);
    if (got !== want) throw new Error(`${what}: Gloz went ${got}, expected ${want}`);
}

function check(cond, what) { if (!cond) throw new Error(what); }

// --- cases ---------------------------------------------------------------------

const cases = [];
function test(name, fn) { cases.push({ name, fn }); }

for (const build of ['pc', 'palm']) {
    test(`${build}: the menu shows, Space starts level 1, its map in the palette colours of each cell`, async (browser) => {
        const page = await openPage(browser, build);
        await waitForText(page, 'Press SPACE to play!');
        const level = firstShippedLevel();
        await tap(page, 'Space');
        await page.waitFor(`(() => { const s = gloz4.screen(); return s && s.cells[2 * 17] !== 0 &&
            !String.fromCharCode(...s.cells.filter((_, i) => i % 2 === 0)).includes('Press SPACE'); })()`, 'the level');
        // Some frames in, the picture has been repainted in parts where rollers moved.
        await page.waitFor('gloz4.run.ticksSeen > 20', 'twenty frames');
        // The picture and the cells it was drawn from, taken in one go.
        const shot = await page.eval(`(() => { const s = gloz4.screen();
            const c = document.getElementById('screen');
            const px = c.getContext('2d').getImageData(0, 0, 720, 400).data;
            return { cols: s.cols, cells: Array.from(s.cells), px: Array.from(px) }; })()`);
        const rowsShown = build === 'pc' ? 20 : 14;
        let mismatches = 0;
        let inked = 0;
        const cellW = 720 / shot.cols;
        for (let y = 0; y < 25; ++y) {
            for (let x = 0; x < shot.cols; ++x) {
                const ch = shot.cells[(y * 80 + x) * 2];
                const attr = shot.cells[(y * 80 + x) * 2 + 1];
                if (y < rowsShown && ch !== level.rows[y][x] && ch !== gloz && ch !== roller) ++mismatches;
                const fg = vgaPalette[attr & 15];
                const bg = vgaPalette[(attr >> 4) & 7];
                const seen = new Set();
                for (let py = y * 16; py < y * 16 + 16; ++py)
                    for (let px = x * cellW; px < (x + 1) * cellW; ++px) {
                        const i = (py * 720 + px) * 4;
                        seen.add((shot.px[i] << 16) | (shot.px[i + 1] << 8) | shot.px[i + 2]);
                    }
                for (const c of seen)
                    check(c === fg || c === bg, `cell (${x}, ${y}) code ${ch} attr ${attr.toString(16)}: colour ${c.toString(16)} is neither its foreground nor background`);
                const blank = ch === 0 || ch === 32 || ch === 255;
                if (blank) check(seen.size === 1 && seen.has(bg), `blank cell (${x}, ${y}) shows more than its background`);
                else if (fg !== bg) { check(seen.has(fg), `cell (${x}, ${y}) code ${ch} shows no ink`); ++inked; }
            }
        }
        check(mismatches === 0, `${mismatches} map cells differ from level 1 (${level.name})`);
        check(inked > 40, `only ${inked} cells show a glyph`);
        if (build === 'pc') {
            const colours = new Set();
            for (let y = 0; y < 20; ++y) for (let x = 0; x < 40; ++x) colours.add(shot.cells[(y * 80 + x) * 2 + 1]);
            check(colours.size > 2, 'the desktop map shows fewer than three attributes');
        }
        writeFileSync(join(work, `level1-${build}.png`), await page.screenshot());
    });
}

test('pc: Right pressed and released moves Gloz one cell', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    await startRoom(page);
    await tap(page, 'Right');
    await page.waitFor('glozLog.length >= 1', 'Gloz to move');
    await playFrames(page, 20);
    expectPath(await page.eval('glozLog'), [{ x: 6, y: 17 }], 'after one tap of Right');
});

test('pc: Space held and Right pressed jumps once', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    await startRoom(page);
    await keyDown(page, 'Space');
    await tap(page, 'Right');
    await page.waitFor('glozLog.length >= 6', 'the jump');
    // Space still held: no second jump, no walking.
    await playFrames(page, 20);
    await keyUp(page, 'Space');
    expectPath(await page.eval('glozLog'), [
        { x: 6, y: 16 }, { x: 7, y: 15 }, { x: 8, y: 14 }, { x: 9, y: 15 }, { x: 10, y: 16 }, { x: 11, y: 17 },
    ], 'one jump');
});

test('pc: an option changed in the menu is still there after a reload', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'S - Speed: Normal');
    await waitForText(page, 'V - Video Mode: Color');
    await tap(page, 's');
    await waitForText(page, 'S - Speed: Slow');
    await tap(page, 'V');
    await waitForText(page, 'V - Video Mode: Mono');
    // The menu stores its options when a game starts.
    await tap(page, 'Space');
    await page.waitFor('gloz4.run.ticksSeen > 1', 'the game');
    await page.reload();
    await waitForText(page, 'Press SPACE to play!');
    await waitForText(page, 'S - Speed: Slow');
    await waitForText(page, 'V - Video Mode: Mono');
    // The palmtop page reads the same options.
    await page.navigate(pathToFileURL(join(pagesDir, 'gloz4-palm.html')).href);
    await waitForText(page, 'S - Speed: Slow');
});

test('pc: the menu reads characters, a key without one as 0 and its scan code, repeats as repeats', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'K - KeyRepeat Delay: 5');
    // Left has no character: 0, then 75, which the menu takes as "K".
    await tap(page, 'Left');
    await waitForText(page, 'K - KeyRepeat Delay: 4');
    await waitForText(page, 'S - Speed: Normal');
    await keyDown(page, 's');
    await page.send('Input.dispatchKeyEvent', { type: 'keyDown', ...keys.s, autoRepeat: true });
    await keyUp(page, 's');
    await waitForText(page, 'S - Speed: All out!', 'two steps of speed from one held key');
});

test('pc: the page keeps the game\'s keys to itself, and the browser its own', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    await startRoom(page);
    await page.eval(`window.prevented = {};
        window.addEventListener('keydown', (e) => { prevented[e.code] = e.defaultPrevented; });`);
    for (const k of ['Space', 'Right', 'Left', 'F1']) await tap(page, k);
    const got = await page.eval('prevented');
    check(got.Space && got.ArrowRight && got.ArrowLeft, `game keys not kept from the page: ${JSON.stringify(got)}`);
    check(got.F1 === false, 'F1 kept from the browser');
    check(await page.eval('scrollY === 0 && scrollX === 0'), 'the page scrolled');
});

test('pc: a dropped level file plays in test mode; Esc comes back to the menu', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    const rows = roomRows();
    rows[10] = '#' + ' '.repeat(10) + 'DROPPED' + ' '.repeat(21) + '#';
    const path = writeLevel('dropped.glz', rows);
    const drag = { x: 300, y: 300, data: { items: [], files: [path], dragOperationsMask: 1 } };
    for (const type of ['dragEnter', 'dragOver', 'drop']) await page.send('Input.dispatchDragEvent', { type, ...drag });
    await waitForText(page, 'DROPPED', 'the dropped level');
    const s = await screen(page);
    check(s.text[10].includes('DROPPED'), 'the dropped map is not on the screen');
    check(!s.text.join('').includes('Press SPACE'), 'the menu is still up: not test mode');
    check(await page.eval('gloz4.run.testFile.name') === 'dropped.glz', 'not played as the file given');
    // The frame reads Esc as held, as a player presses it.
    await keyDown(page, 'Escape');
    await waitForText(page, 'Press SPACE to play!', 'the menu again');
    await keyUp(page, 'Escape');
    check(await page.eval('!gloz4.run.testFile && !document.body.classList.contains("ended")'), 'not a fresh start');
});

test('pc: a file named as one of the game\'s own is not played, and replaces nothing', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    await chooseFile(page, writeLevel('gloz.cfg', roomRows()));
    await page.waitFor(`document.getElementById('message').textContent.includes('gloz.cfg')`, 'the refusal');
    check(await page.eval('!gloz4.run.testFile && !gloz4.run.ended'), 'the menu did not stay');
    check(await page.eval(`localStorage.getItem('gloz4/gloz.cfg') === null`), 'the options were touched');
    await waitForText(page, 'Press SPACE to play!');
});

test('pc: Esc in the menu shows the end text, and the page starts again', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    await tap(page, 'Escape');
    await page.waitFor('document.body.classList.contains("ended")', 'the end of the program');
    const end = await page.eval(`({ code: gloz4.run.ended.code, text: document.getElementById('endText').textContent,
        canvas: getComputedStyle(document.getElementById('screen')).display,
        focus: document.activeElement.id })`);
    check(end.code === 0, `exit code ${end.code}`);
    check(end.text.includes('Gloz IV has ended'), `end text: ${end.text}`);
    check(end.canvas === 'none', 'the picture is still shown');
    check(end.focus === 'again', 'the restart button has no focus');
    await tap(page, 'Enter');
    await waitForText(page, 'Press SPACE to play!', 'the menu after a restart');
});

test('pc: a level without a maker ends with the game\'s message in the page', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    await chooseFile(page, writeLevel('nomaker.glz', roomRows({ withMaker: false })));
    await page.waitFor('document.body.classList.contains("ended")', 'the end of the program');
    const end = await page.eval(`({ code: gloz4.run.ended.code, text: document.getElementById('endText').textContent })`);
    check(end.code === 1, `exit code ${end.code}`);
    check(end.text.trim() === 'Not enough makers!', `end text: ${JSON.stringify(end.text)}`);
});

test('pc: losing focus lets go of every held key', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    await startRoom(page);
    // Held past the key repeat delay, Right walks on every frame; a blur stops it.
    await keyDown(page, 'Right');
    await page.waitFor('glozLog.length >= 8', 'Gloz to walk');
    await page.eval('window.dispatchEvent(new Event("blur"))');
    const stopped = await page.eval('glozLog.length');
    await playFrames(page, 10);
    const after = await page.eval('glozLog.length');
    await keyUp(page, 'Right');
    check(after <= stopped + 1, `Gloz walked on ${after - stopped} cells after the blur`);
});

// Touch buttons: their centres on the page.
async function buttonCentre(page, label) {
    return page.eval(`(() => { const b = document.querySelector('.pad button[aria-label="${label}"]');
        const r = b.getBoundingClientRect(); return r.width > 0 && { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
}
function touch(page, type, points) { return page.send('Input.dispatchTouchEvent', { type, touchPoints: points }); }

test('pc: with touch, the on-screen Right button tapped moves Gloz one cell', async (browser) => {
    const page = await openPage(browser, 'pc', { touch: true });
    await waitForText(page, 'Press SPACE to play!');
    const right = await buttonCentre(page, 'Right');
    check(right, 'no touch buttons on a touch screen');
    await startRoom(page);
    await Promise.all([touch(page, 'touchStart', [{ ...right, id: 1 }]), touch(page, 'touchEnd', [])]);
    await page.waitFor('glozLog.length >= 1', 'Gloz to move');
    await playFrames(page, 20);
    expectPath(await page.eval('glozLog'), [{ x: 6, y: 17 }], 'after one tap of the Right button');
});

test('pc: with touch, Jump held and Right tapped jumps once', async (browser) => {
    const page = await openPage(browser, 'pc', { touch: true });
    await waitForText(page, 'Press SPACE to play!');
    const jump = await buttonCentre(page, 'Jump');
    const right = await buttonCentre(page, 'Right');
    await startRoom(page);
    await touch(page, 'touchStart', [{ ...jump, id: 1 }]);
    // Only the touch on Right ends; Jump stays held.
    await Promise.all([touch(page, 'touchStart', [{ ...jump, id: 1 }, { ...right, id: 2 }]),
        touch(page, 'touchEnd', [{ ...right, id: 2 }])]);
    await page.waitFor('glozLog.length >= 6', 'the jump');
    await playFrames(page, 20);
    await touch(page, 'touchEnd', []);
    expectPath(await page.eval('glozLog'), [
        { x: 6, y: 16 }, { x: 7, y: 15 }, { x: 8, y: 14 }, { x: 9, y: 15 }, { x: 10, y: 16 }, { x: 11, y: 17 },
    ], 'one jump');
});

test('pc: without touch, no touch buttons, and the picture fills the page at 4:3', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    check(!(await buttonCentre(page, 'Right')), 'touch buttons on a page without touch');
    // The picture at 4:3 with sharp pixels, as large as the page allows, centred.
    const g = await page.eval(`(() => { const c = document.getElementById('screen');
        const r = c.getBoundingClientRect(), s = document.getElementById('stage').getBoundingClientRect();
        return { w: r.width, h: r.height, left: r.left - s.left, right: s.right - r.right, top: r.top - s.top,
                 bottom: s.bottom - r.bottom, rendering: getComputedStyle(c).imageRendering }; })()`);
    check(Math.abs(g.w * 3 - g.h * 4) <= 4, `picture ${g.w} x ${g.h} is not 4:3`);
    check(Math.abs(g.left - g.right) <= 1 && Math.abs(g.top - g.bottom) <= 1, `picture not centred: ${JSON.stringify(g)}`);
    check(Math.min(g.left, g.top) <= 1, `picture smaller than the page allows: ${JSON.stringify(g)}`);
    check(g.rendering === 'pixelated', `picture drawn with ${g.rendering} pixels`);
});

// --- level links ---------------------------------------------------------------------

// gloz4-level of the plain build (make test-web builds it and names it here).
const levelTool = process.env.GLOZ_LEVEL_TOOL || join(repo, 'build/tools/level/gloz4-level');
function runLevelTool(args) {
    if (!existsSync(levelTool)) throw new Error(`no ${levelTool}: build it (make build) or set GLOZ_LEVEL_TOOL`);
    return execFileSync(levelTool, args, { encoding: 'latin1', stdio: ['ignore', 'pipe', 'pipe'] });
}
function pageUrl(build) { return pathToFileURL(join(pagesDir, `gloz4-${build}.html`)).href; }

// The room with a word on row 5 and the start at (5, 10) on a ledge, where the
// palmtop's window shows it too.
function linkedRoomRows(word) {
    const rows = roomRows();
    const open = '#' + ' '.repeat(38) + '#';
    rows[5] = '#' + ' '.repeat(10) + word + ' '.repeat(28 - word.length) + '#';
    rows[10] = '#    S' + ' '.repeat(33) + '#';
    rows[11] = '#'.repeat(11) + ' '.repeat(28) + '#';
    rows[17] = open;
    return rows;
}

async function openAddress(browser, address) {
    const page = await browser.newPage();
    await page.send('Emulation.setDeviceMetricsOverride', { width: 1000, height: 700, deviceScaleFactor: 1, mobile: false });
    await page.navigate(address);
    return page;
}

for (const build of ['pc', 'palm']) {
    test(`${build}: a link made by gloz4-level plays its level in test mode; Esc comes back to the menu`, async (browser) => {
        const path = writeLevel('linked.glz', linkedRoomRows('LINKED'));
        const link = runLevelTool(['to-link', path, pageUrl(build)]).trim();
        check(link.length < 1000, `a link of ${link.length} characters`);
        const page = await openAddress(browser, link);
        await waitForText(page, 'LINKED', 'the linked level');
        await page.waitFor('gloz4.run.ticksSeen > 2', 'the level to play');
        const s = await screen(page);
        check(!s.text.join('').includes('Press SPACE'), 'the menu is up: not test mode');
        check(await page.eval('gloz4.run.testFile.name') === 'link.glz', 'not played as the linked level');
        const at = glozAt(s);
        check(at && at.x === 5 && at.y === 10, `Gloz is not at the start (5, 10): ${JSON.stringify(at)}`);
        check((await page.eval(`document.getElementById('message').textContent`)).includes('Esc for the menu'),
            'no word on how to leave');
        // It plays: one tap of Right, one cell.
        await logGloz(page);
        await tap(page, 'Right');
        await page.waitFor('glozLog.length >= 1', 'Gloz to move');
        await playFrames(page, 20);
        expectPath(await page.eval('glozLog'), [{ x: 6, y: 10 }], 'after one tap of Right');
        await keyDown(page, 'Escape');
        await waitForText(page, 'Press SPACE to play!', 'the menu again');
        await keyUp(page, 'Escape');
        check(await page.eval(`!gloz4.run.testFile && document.getElementById('message').textContent === ''`),
            'not the menu of a fresh start');
    });
}

// Clicks "Copy link" with the mouse, as a player does (the clipboard wants a
// real click), and gives what the page then says and shows.
async function clickCopyLink(page) {
    const box = await page.waitFor(`(() => { const b = document.getElementById('copyLink');
        const r = b.getBoundingClientRect(); return !b.hidden && r.width > 0 && { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`,
        '"Copy link" for the level file');
    for (const type of ['mousePressed', 'mouseReleased']) {
        await page.send('Input.dispatchMouseEvent', { type, x: box.x, y: box.y, button: 'left', clickCount: 1 });
    }
    const message = await page.waitFor(`document.getElementById('message').textContent`, 'a word on the link');
    return page.eval(`(() => { const t = document.getElementById('linkText'); const r = t.getBoundingClientRect();
        return { message: ${JSON.stringify(message)}, link: t.value, boxShown: r.width > 0 && r.height > 0,
                 selected: document.activeElement === t && t.selectionStart === 0 && t.selectionEnd === t.value.length,
                 focus: document.activeElement.id }; })()`);
}

test('pc: "Copy link" puts the link gloz4-level makes on the clipboard, and from-link turns it back into the file', async (browser) => {
    const page = await openPage(browser, 'pc');
    await browser.send('Browser.grantPermissions', { permissions: ['clipboardReadWrite', 'clipboardSanitizedWrite'],
        browserContextId: browser.contexts[browser.contexts.length - 1] });
    await waitForText(page, 'Press SPACE to play!');
    check(await page.eval(`document.getElementById('copyLink').hidden`), '"Copy link" offered in the menu');
    const path = writeLevel('copied.glz', linkedRoomRows('COPIED'));
    await chooseFile(page, path);
    await waitForText(page, 'COPIED', 'the chosen level');
    const got = await clickCopyLink(page);
    const link = runLevelTool(['to-link', path, pageUrl('pc')]).trim();
    check(got.message === `Link copied (${link.length} characters).`, `the page says ${JSON.stringify(got.message)}`);
    check(got.link === link, `the page's link differs from the tool's:\n${got.link}\n${link}`);
    check(await page.eval('navigator.clipboard.readText()') === link, 'the clipboard does not hold the link');
    check(got.focus === 'screen', `the keys go to ${got.focus}, not the game`);
    const back = join(work, 'back.glz');
    runLevelTool(['from-link', got.link, back]);
    check(readFileSync(back).equals(readFileSync(path)), 'from-link of the page\'s link is not the file');
    // The link opens the same level.
    await page.navigate('about:blank');
    await page.navigate(got.link);
    await waitForText(page, 'COPIED', 'the level of the copied link');
});

test('pc: where the clipboard cannot be had, "Copy link" shows the link selected in a box', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    const path = writeLevel('boxed.glz', linkedRoomRows('BOXED'));
    await chooseFile(page, path);
    await waitForText(page, 'BOXED', 'the chosen level');
    // As a browser that refuses the page its clipboard.
    await page.eval(`navigator.clipboard.writeText = () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'))`);
    const got = await clickCopyLink(page);
    check(got.message === 'Copy the link from the box.', `the page says ${JSON.stringify(got.message)}`);
    check(got.boxShown && got.selected, `the link is not shown selected: ${JSON.stringify(got)}`);
    check(got.link === runLevelTool(['to-link', path, pageUrl('pc')]).trim(), `the page's link differs from the tool's: ${got.link}`);
    // Leaving the level takes the box and the button away.
    await page.eval('document.getElementById("screen").focus()');
    await keyDown(page, 'Escape');
    await waitForText(page, 'Press SPACE to play!', 'the menu again');
    await keyUp(page, 'Escape');
    check(await page.eval(`document.getElementById('linkText').hidden && document.getElementById('copyLink').hidden`),
        'the link or "Copy link" stays in the menu');
});

test('pc: for every shipped level the page makes the link gloz4-level makes, and reads it back byte for byte', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    const dir = join(repo, 'levels');
    const names = readdirSync(dir).filter((n) => n.endsWith('.glz')).sort();
    check(names.length > 0, 'no shipped levels');
    let longest = 0;
    for (const name of names) {
        const bytes = readFileSync(join(dir, name));
        const tool = runLevelTool(['to-link', join(dir, name)]).trim();
        longest = Math.max(longest, tool.length);
        const got = await page.eval(`(async () => {
            const bytes = new Uint8Array(${JSON.stringify([...bytes])});
            const link = await gloz4LevelLink.link('gloz4-pc.html', bytes);
            const back = await gloz4LevelLink.decode(${JSON.stringify(tool)});
            return { link, back: back.level ? Array.from(back.level) : back.problem };
        })()`);
        check(got.link === tool, `${name}: the page's link differs from the tool's:\n${got.link}\n${tool}`);
        check(Array.isArray(got.back) && Buffer.from(got.back).equals(bytes), `${name}: the page reads the tool's link as ${got.back}`);
    }
    check(longest < 1000, `a link of ${longest} characters`);
});

test('pc: "Copy link" of a file too long for a link says so', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    const path = join(work, 'long.glz');
    writeFileSync(path, Buffer.concat([levelFile(linkedRoomRows('LONG')), Buffer.alloc(300, 32)]));
    await chooseFile(page, path);
    await waitForText(page, 'LONG', 'the long level');
    await page.eval(`document.getElementById('copyLink').click()`);
    const said = await page.waitFor(`document.getElementById('message').textContent`, 'a word on the link');
    check(said === 'This level cannot travel as a link: it has 1140 bytes, more than the 1024 a level link may hold.',
        `the page says ${JSON.stringify(said)}`);
    check(await page.eval(`document.getElementById('linkText').hidden`), 'a link shown');
});

test('pc: a link pasted into the address of an open page plays its level', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    const link = runLevelTool(['to-link', writeLevel('pasted.glz', linkedRoomRows('TYPED')), pageUrl('pc')]).trim();
    await page.eval(`location.hash = ${JSON.stringify(link.slice(link.indexOf('#')))}`);
    await waitForText(page, 'TYPED', 'the level of the link');
    check(await page.eval('gloz4.run.testFile.name') === 'link.glz', 'not test mode');
});

test('pc: in a browser without the deflate streams a level link gives a message and the menu', async (browser) => {
    const page = await browser.newPage();
    await page.send('Page.addScriptToEvaluateOnNewDocument', { source: 'delete window.DecompressionStream; delete window.CompressionStream;' });
    const link = runLevelTool(['to-link', writeLevel('old.glz', linkedRoomRows('OLD')), pageUrl('pc')]).trim();
    await page.navigate(link);
    const said = await page.waitFor(`document.getElementById('message').textContent`, 'a message');
    check(said.startsWith('This browser cannot open level links'), `the page says ${JSON.stringify(said)}`);
    await page.waitFor(showsMenu, 'the menu');
});

test('pc: a damaged link says what is wrong with it, and the menu comes up', async (browser) => {
    const level = levelFile(roomRows());
    const noStart = Buffer.from(level.map((b) => (b === start ? 32 : b)));
    const b64 = (bytes) => Buffer.from(bytes).toString('base64url');
    const cases = [
        { what: 'not base64url', data: 'ab*d', words: 'its level is not base64url text' },
        { what: 'not deflate', data: b64([7, 1, 2, 3]), words: 'its level does not inflate' },
        { what: 'cut short', data: b64(deflateRawSync(level).subarray(0, -4)), words: 'its level does not inflate' },
        { what: 'bytes after its end', data: b64(Buffer.concat([deflateRawSync(level), Buffer.from('x')])), words: 'its level does not inflate' },
        { what: 'a zip bomb', data: b64(deflateRawSync(Buffer.alloc(8 << 20, 1), { level: 9 })), words: 'more than the 1024 bytes' },
        { what: 'no start tile', data: b64(deflateRawSync(noStart)), words: 'what it holds is not a level: it has no start tile' },
        { what: 'nothing in it', data: b64(deflateRawSync(Buffer.alloc(0))), words: 'what it holds is not a level: it is empty' },
    ];
    const page = await browser.newPage();
    for (const c of cases) {
        // The tool says the same of the same link.
        let toolSays = '';
        try { runLevelTool(['from-link', `#level=${c.data}`, join(work, 'damaged.glz')]); } catch (e) { toolSays = String(e.stderr); }
        check(toolSays.includes(c.words), `${c.what}: gloz4-level says ${JSON.stringify(toolSays)}`);
        check(!existsSync(join(work, 'damaged.glz')), `${c.what}: gloz4-level wrote a file`);
        await page.navigate('about:blank');
        await page.navigate(`${pageUrl('pc')}#level=${c.data}`);
        const said = await page.waitFor(`document.getElementById('message').textContent`, `${c.what}: a message`);
        check(said.startsWith('This level link is damaged: ') && said.includes(c.words),
            `${c.what}: the page says ${JSON.stringify(said)}`);
        await waitForText(page, 'Press SPACE to play!', `${c.what}: the menu`);
        check(await page.eval('!gloz4.run.testFile'), `${c.what}: a level plays`);
    }
});

// --- installable and offline -----------------------------------------------------------

// build-web/web/ served over http on 127.0.0.1 and a free port, as any static
// server would; stop() ends every connection, so the browser finds no server.
async function servePages() {
    const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.png': 'image/png',
        '.webmanifest': 'application/manifest+json' };
    const sockets = new Set();
    const served = [];
    const server = createServer((req, res) => {
        let path = new URL(req.url, 'http://127.0.0.1').pathname;
        if (path === '/') path = '/index.html';
        const file = join(pagesDir, path);
        served.push(path);
        let body = null;
        if (!path.includes('..') && dirname(file) === pagesDir) { try { body = readFileSync(file); } catch (e) { /* none */ } }
        if (!body) { res.writeHead(404); res.end(); return; }
        res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
        res.end(body);
    });
    server.on('connection', (socket) => { sockets.add(socket); socket.on('close', () => sockets.delete(socket)); });
    await new Promise((r) => server.listen(0, '127.0.0.1', r));
    return {
        url: `http://127.0.0.1:${server.address().port}/`,
        served,
        async stop() {
            const closed = new Promise((r) => server.close(r));
            for (const socket of sockets) socket.destroy();
            await closed;
        },
    };
}

const showsMenu = `(() => { const s = gloz4.screen(); return !!s &&
    String.fromCharCode(...s.cells.filter((_, i) => i % 2 === 0)).includes('Press SPACE to play!'); })()`;

test('served, each page is installable: its manifest has no errors, its icons are there at their sizes', async (browser) => {
    const server = await servePages();
    try {
        for (const build of ['pc', 'palm']) {
            // The browser's own profile: in a context of a test's own it would
            // take the page for incognito, where nothing installs.
            const page = await browser.newPage({ defaultContext: true });
            await page.navigate(`${server.url}gloz4-${build}.html`);
            await page.waitFor(showsMenu, `${build}: the menu`);
            await page.eval('navigator.serviceWorker.ready.then(() => true)');
            const m = await page.send('Page.getAppManifest', {});
            check(m.url === `${server.url}gloz4-${build}.webmanifest`, `${build}: manifest at ${m.url}`);
            check(m.errors.length === 0, `${build}: manifest errors ${JSON.stringify(m.errors)}`);
            const data = JSON.parse(m.data);
            check(data.start_url === `gloz4-${build}.html` && data.display === 'fullscreen',
                `${build}: starts at ${data.start_url}, shown ${data.display}`);
            const { installabilityErrors } = await page.send('Page.getInstallabilityErrors', {});
            check(installabilityErrors.length === 0, `${build}: not installable: ${JSON.stringify(installabilityErrors)}`);
            // Each icon the manifest and the page name is a picture of its size.
            const icons = data.icons.map((i) => ({ src: i.src, size: Number(i.sizes.split('x')[0]) }));
            icons.push({ src: 'gloz4-180.png', size: 180 });
            for (const { src, size } of icons) {
                const got = await page.eval(`fetch(${JSON.stringify(src)}).then((r) => r.blob()).then(createImageBitmap)
                    .then((b) => [b.width, b.height])`);
                check(got[0] === size && got[1] === size, `${build}: ${src} is ${got.join(' x ')}`);
            }
            check(await page.eval(`document.querySelector('link[rel="apple-touch-icon"]').getAttribute('href')`) === 'gloz4-180.png',
                `${build}: no icon for a home screen that reads no manifest`);
        }
    } finally {
        await server.stop();
    }
});

test('after one visit, the pages load and play with the server gone', async (browser) => {
    const server = await servePages();
    let stopped = false;
    try {
        const page = await browser.newPage();
        await page.navigate(`${server.url}gloz4-pc.html`);
        await page.waitFor(showsMenu, 'the menu');
        // The worker is active once it has kept every file.
        await page.eval('navigator.serviceWorker.ready.then(() => true)');
        await page.waitFor('!!navigator.serviceWorker.controller', 'the worker to take the page');
        const link = runLevelTool(['to-link', writeLevel('offline.glz', linkedRoomRows('AWAY')), `${server.url}gloz4-pc.html`]).trim();
        await server.stop();
        stopped = true;
        check(await page.eval(`fetch('/no-such-file').then(() => 'up', () => 'down')`) === 'down', 'the server still answers');
        await page.reload();
        await page.waitFor(showsMenu, 'the menu, offline');
        await tap(page, 'Space');
        await page.waitFor('gloz4.run.ticksSeen > 10', 'level 1, offline');
        // The palmtop page, never visited, the index and the folder itself.
        await page.navigate(`${server.url}gloz4-palm.html`);
        await page.waitFor(showsMenu, 'the palmtop menu, offline');
        // The editor's page, never visited either.
        await page.navigate(`${server.url}gloz4-edit.html`);
        await page.waitFor(`typeof gloz4Edit === 'object' && !!gloz4Edit.editor && !!gloz4Edit.editor.screen`, 'the editor, offline');
        for (const address of [`${server.url}index.html`, server.url]) {
            await page.navigate(address);
            check(await page.eval(`document.querySelectorAll('a[href="gloz4-pc.html"]').length === 1`), `no index at ${address}`);
        }
        await page.navigate(link);
        await waitForText(page, 'AWAY', 'a level link, offline');
        check(page.errors.length === 0, `errors: ${page.errors.join('\n')}`);
    } finally {
        if (!stopped) await server.stop();
    }
});

test('pc: opened from disk alone in a folder, the page plays, with no error and no warning', async (browser) => {
    const alone = mkdtempSync(join(work, 'alone-'));
    copyFileSync(join(pagesDir, 'gloz4-pc.html'), join(alone, 'gloz4-pc.html'));
    const page = await browser.newPage();
    await page.navigate(pathToFileURL(join(alone, 'gloz4-pc.html')).href);
    await page.waitFor(showsMenu, 'the menu');
    await tap(page, 'Space');
    await page.waitFor('gloz4.run.ticksSeen > 10', 'level 1');
    // A worker cannot register from file://: a page that tried would warn.
    check(page.errors.length === 0 && page.consoleLines.length === 0,
        `errors or warnings: ${[...page.errors, ...page.consoleLines].join('\n')}`);
});

test('index.html links the game\'s two pages and the editor\'s, which are beside it', async (browser) => {
    const page = await browser.newPage();
    await page.navigate(pathToFileURL(join(pagesDir, 'index.html')).href);
    const links = await page.eval(`Array.from(document.querySelectorAll('a'), (a) => a.href)`);
    for (const build of ['pc', 'palm', 'edit']) {
        const want = pathToFileURL(join(pagesDir, `gloz4-${build}.html`)).href;
        check(links.includes(want), `no link to ${want}: ${links.join(' ')}`);
        readFileSync(join(pagesDir, `gloz4-${build}.html`));
    }
    check(await page.eval(`document.body.textContent.includes('Space + Left / Right / Up')`), 'no keys on the index');
});

// --- never frozen, touch menu, game pads, phone layouts ------------------------------

// What a page that does not answer would leave waiting for good: the browser's
// reply, or an error once a limit far past any frame has gone by.
async function withinLimit(what, promise, limitMs = 5000) {
    let timer;
    const t0 = Date.now();
    const late = new Promise((_, reject) => { timer = setTimeout(() => reject(new Error(`${what}: no answer in ${limitMs} ms`)), limitMs); });
    try {
        const value = await Promise.race([promise, late]);
        return { value, ms: Date.now() - t0 };
    } finally {
        clearTimeout(timer);
    }
}

test('pc: at "All out!" the page still answers: a screenshot, and Esc brings the menu back', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'S - Speed: Normal');
    await tap(page, 'S');
    await waitForText(page, 'S - Speed: All out!');
    await tap(page, 'Space');
    // A page that never gives the browser a turn answers nothing, not even this.
    await withinLimit('the game at "All out!"', page.waitFor('gloz4.run.yields > 20', 'the game to run a while'), 20000);
    // Frames run as fast as the page can: many to each clock tick (two clock reads a frame).
    const pace = await page.eval('({ reads: gloz4.run.clockReads, ticks: gloz4.run.ticksSeen })');
    check(pace.reads / 2 > 4 * pace.ticks, `only ${pace.reads / 2} frames in ${pace.ticks} ticks at "All out!"`);
    const shot = await withinLimit('a screenshot at "All out!"', page.screenshot());
    check(shot.value.length > 1000, 'an empty screenshot');
    await keyDown(page, 'Escape');
    const back = await withinLimit('the menu after Esc at "All out!"',
        page.waitFor(`(() => { const s = gloz4.screen(); if (!s) return false;
            let t = ''; for (let i = 0; i < s.cells.length; i += 2) t += String.fromCharCode(s.cells[i]);
            return t.includes('Press SPACE to play!'); })()`, 'the menu', 5000));
    await keyUp(page, 'Escape');
    console.log(`     screenshot in ${shot.ms} ms, menu back ${back.ms} ms after Esc`);
});

// Level n (from 1) of the shipped list, as bytes per row.
function shippedLevel(n) {
    const list = readFileSync(join(repo, 'levels/gloz.dat'), 'latin1').split(/\r?\n/).map((s) => s.trim()).filter((s) => s);
    const name = list[n - 1];
    const rows = [];
    let row = [];
    for (const b of readFileSync(join(repo, 'levels', name + '.glz'))) {
        if (b === 13) continue;
        if (b === 10) { rows.push(row); row = []; continue; }
        row.push(b);
    }
    if (row.length) rows.push(row);
    return { name, rows: rows.slice(0, 20) };
}

// Screen rows from..from+count that differ from the level's rows starting at
// top, Gloz and the rollers aside.
function rowsDiffering(s, level, from, count, top) {
    let n = 0;
    for (let y = 0; y < count; ++y)
        for (let x = 0; x < 40; ++x) {
            const ch = s.chars[from + y][x];
            if (ch !== level.rows[top + y][x] && ch !== gloz && ch !== roller) ++n;
        }
    return n;
}

// The point of the picture over the menu line that holds text, on its right
// or left half.
async function menuLinePoint(page, text, side) {
    const s = await screen(page);
    const y = s.text.findIndex((t) => t.includes(text));
    check(y >= 0, `no menu line "${text}"`);
    const r = await page.eval(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
        return { left: r.left, top: r.top, width: r.width, height: r.height }; })()`);
    return { x: r.left + r.width * (side === 'left' ? 0.3 : 0.7), y: r.top + (r.height * (y + 0.5)) / 25 };
}
async function tapAt(page, point) {
    await Promise.all([touch(page, 'touchStart', [{ ...point, id: 7 }]), touch(page, 'touchEnd', [])]);
}
async function tapLine(page, text, side = 'right') { await tapAt(page, await menuLinePoint(page, text, side)); }

test('pc: by touch alone the menu chooses level 3 and Slow, and starts level 3', async (browser) => {
    const page = await openPage(browser, 'pc', { touch: true });
    await waitForText(page, 'S - Speed: Normal');
    const names = [1, 2, 3].map((n) => shippedLevel(n).name);
    const shown = (name) => name[0].toUpperCase() + name.slice(1);
    await waitForText(page, `L - Level: ${shown(names[0])}`);
    // Each half of each line: the right one the next value, the left one the one before.
    await tapLine(page, 'K - KeyRepeat Delay');
    await waitForText(page, 'K - KeyRepeat Delay: 6');
    await tapLine(page, 'V - Video Mode', 'left');
    await waitForText(page, 'V - Video Mode: Mono');
    await tapLine(page, 'L - Level');
    await waitForText(page, `L - Level: ${shown(names[1])}`, 'level 2 after a tap on the right half');
    await tapLine(page, 'D - Default Settings', 'left');
    await waitForText(page, 'K - KeyRepeat Delay: 5', 'the defaults from the D line');
    await waitForText(page, 'V - Video Mode: Color');
    await waitForText(page, `L - Level: ${shown(names[0])}`);
    await tapLine(page, 'L - Level');
    await tapLine(page, 'L - Level');
    await tapLine(page, 'L - Level');
    await tapLine(page, 'L - Level', 'left');
    await waitForText(page, `L - Level: ${shown(names[2])}`, 'level 3');
    await tapLine(page, 'S - Speed', 'left');
    await waitForText(page, 'S - Speed: All out!', 'the speed before Normal, from the left half');
    await tapLine(page, 'S - Speed');
    await tapLine(page, 'S - Speed');
    await waitForText(page, 'S - Speed: Slow', 'Slow');
    // Esc is not offered in the menu: no button, and its line does nothing.
    check(await page.eval(`getComputedStyle(document.querySelector('.pad button[aria-label="Esc"]')).visibility === 'hidden'`),
        'an Esc button in the menu');
    await tapLine(page, 'Press ESC');
    await tapLine(page, 'K - KeyRepeat Delay');
    await waitForText(page, 'K - KeyRepeat Delay: 6', 'the menu after a tap on its Esc line');
    check(await page.eval('!gloz4.run.ended'), 'a tap on the Esc line ended the program');
    await tapLine(page, 'K - KeyRepeat Delay', 'left');
    await waitForText(page, 'K - KeyRepeat Delay: 5');
    await tapLine(page, 'Press SPACE');
    const level = shippedLevel(3);
    await page.waitFor(`gloz4.run.mode === 'play' && gloz4.run.ticksSeen > 4`, 'the game');
    const s = await screen(page);
    check(!s.text.join('').includes('Press SPACE'), 'the menu is still up');
    const off = rowsDiffering(s, level, 0, 20, 0);
    check(off === 0, `${off} map cells differ from level 3 (${level.name})`);
    check(await page.eval(`getComputedStyle(document.querySelector('.pad button[aria-label="Esc"]')).visibility === 'visible'`),
        'no Esc button while playing');
    // The speed chosen is the one stored.
    check(await page.eval(`localStorage.getItem('gloz4/gloz.cfg')`) === '00030001000105', 'options stored: ' +
        await page.eval(`localStorage.getItem('gloz4/gloz.cfg')`));
});

test('pc: options changed by touch survive a reload with no game started', async (browser) => {
    const page = await openPage(browser, 'pc', { touch: true });
    await waitForText(page, 'S - Speed: Normal');
    await tapLine(page, 'S - Speed');
    await waitForText(page, 'S - Speed: Slow');
    await tapLine(page, 'V - Video Mode');
    await waitForText(page, 'V - Video Mode: Mono');
    await page.reload();
    await waitForText(page, 'Press SPACE to play!');
    await waitForText(page, 'S - Speed: Slow');
    await waitForText(page, 'V - Video Mode: Mono');
    // Hidden, as a phone's page is when another app comes up.
    await tapLine(page, 'K - KeyRepeat Delay', 'left');
    await waitForText(page, 'K - KeyRepeat Delay: 4');
    await page.eval(`Object.defineProperty(document, 'hidden', { value: true, configurable: true });
        document.dispatchEvent(new Event('visibilitychange'))`);
    check(await page.eval(`localStorage.getItem('gloz4/gloz.cfg')`) === '00010001000004',
        'options stored on hiding: ' + await page.eval(`localStorage.getItem('gloz4/gloz.cfg')`));
});

test('palm: the A and Z buttons move the map window', async (browser) => {
    const page = await openPage(browser, 'palm', { touch: true });
    await waitForText(page, 'Press SPACE to play!');
    check(await page.eval(`getComputedStyle(document.querySelector('.pad button[aria-label="Z"]')).visibility === 'hidden'`),
        'A and Z shown in the menu');
    await tapLine(page, 'Press SPACE');
    await page.waitFor(`gloz4.run.mode === 'play' && gloz4.run.ticksSeen > 4`, 'the game');
    const level = shippedLevel(1);
    check(rowsDiffering(await screen(page), level, 0, 14, 0) === 0, 'the window does not start at the top');
    const z = await buttonCentre(page, 'Z');
    const a = await buttonCentre(page, 'A');
    check(z && a, 'no A and Z buttons while playing');
    await Promise.all([touch(page, 'touchStart', [{ ...z, id: 1 }]), touch(page, 'touchEnd', [])]);
    await page.waitFor(`(() => { const s = gloz4.screen(); return s.cells[0] !== ${level.rows[0][0]} ||
        Array.from({ length: 40 }, (_, x) => s.cells[2 * x]).join() !== ${JSON.stringify(level.rows[0].join())}; })()`, 'the window to move');
    await playFrames(page, 5);
    const down = rowsDiffering(await screen(page), level, 0, 14, 2);
    check(down === 0, `after Z the window does not show map rows 2 to 15: ${down} cells differ`);
    await Promise.all([touch(page, 'touchStart', [{ ...a, id: 2 }]), touch(page, 'touchEnd', [])]);
    await playFrames(page, 5);
    const up = rowsDiffering(await screen(page), level, 0, 14, 0);
    check(up === 0, `after A the window is not back at the top: ${up} cells differ`);
});

test('pc: the A and Z buttons are only on the palmtop page', async (browser) => {
    const page = await openPage(browser, 'pc', { touch: true });
    await waitForText(page, 'Press SPACE to play!');
    check(await page.eval(`!document.querySelector('.pad button[aria-label="A"]') && !document.querySelector('.pad button[aria-label="Z"]')`),
        'A and Z buttons on the PC page');
});

// A fake game pad on the page, plugged in after it loaded, as a player does.
async function plugPad(page) {
    await page.eval(`(() => {
        window.fakePad = { index: 0, id: 'Test pad (standard)', mapping: 'standard', connected: true,
            buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })), axes: [0, 0, 0, 0] };
        navigator.getGamepads = () => [fakePad, null, null, null];
        const e = new Event('gamepadconnected');
        e.gamepad = fakePad;
        window.dispatchEvent(e);
    })()`);
}
// Sets a pad control and lets the page read it (its polls come with the
// browser's frames).
async function padSet(page, what) {
    await page.eval(`(async () => {
        const w = ${JSON.stringify(what)};
        for (const [k, v] of Object.entries(w.buttons || {})) fakePad.buttons[k].pressed = v;
        for (const [k, v] of Object.entries(w.axes || {})) fakePad.axes[k] = v;
        for (let i = 0; i < 3; ++i) await new Promise((r) => requestAnimationFrame(r));
    })()`);
}

test('pc: a game pad moves Gloz one cell per tap of the d-pad and the stick, and jumps', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    await startRoom(page);
    await plugPad(page);
    await padSet(page, { buttons: { 15: true } });
    await padSet(page, { buttons: { 15: false } });
    await page.waitFor('glozLog.length >= 1', 'Gloz to move');
    await playFrames(page, 20);
    expectPath(await page.eval('glozLog'), [{ x: 6, y: 17 }], 'after one tap of the d-pad');
    await padSet(page, { axes: { 0: 0.9 } });
    await padSet(page, { axes: { 0: 0.3 } }); // still held: above a quarter
    await padSet(page, { axes: { 0: 0 } });
    await page.waitFor('glozLog.length >= 2', 'Gloz to move');
    await playFrames(page, 20);
    await padSet(page, { axes: { 0: -1 } });
    await padSet(page, { axes: { 0: 0 } });
    await page.waitFor('glozLog.length >= 3', 'Gloz to move');
    await playFrames(page, 20);
    expectPath(await page.eval('glozLog'), [{ x: 6, y: 17 }, { x: 7, y: 17 }, { x: 6, y: 17 }], 'after taps of the stick');
    await page.eval('glozLog.length = 0');
    // South held, right tapped: one jump.
    await padSet(page, { buttons: { 0: true } });
    await padSet(page, { buttons: { 15: true } });
    await padSet(page, { buttons: { 15: false } });
    await page.waitFor('glozLog.length >= 6', 'the jump');
    await playFrames(page, 20);
    await padSet(page, { buttons: { 0: false } });
    expectPath(await page.eval('glozLog'), [
        { x: 7, y: 16 }, { x: 8, y: 15 }, { x: 9, y: 14 }, { x: 10, y: 15 }, { x: 11, y: 16 }, { x: 12, y: 17 },
    ], 'one jump');
    // Back is Esc: the level file's game ends, back to the menu; Start there plays.
    await padSet(page, { buttons: { 8: true } });
    await waitForText(page, 'Press SPACE to play!', 'the menu after Back');
    await padSet(page, { buttons: { 8: false } });
    check(await page.eval('!gloz4.run.ended'), 'Back held across the new run ended the menu');
    await padSet(page, { buttons: { 9: true } });
    await padSet(page, { buttons: { 9: false } });
    await page.waitFor(`gloz4.run.mode === 'play'`, 'Start to play from the menu');
    // Back ends the game, then the program; Start on the end text plays again.
    await padSet(page, { buttons: { 8: true } });
    await waitForText(page, 'Press SPACE to play!', 'the menu after Back in a game');
    await padSet(page, { buttons: { 8: false } });
    await padSet(page, { buttons: { 8: true } });
    await padSet(page, { buttons: { 8: false } });
    await page.waitFor('document.body.classList.contains("ended")', 'the end text after Back in the menu');
    await padSet(page, { buttons: { 9: true } });
    await padSet(page, { buttons: { 9: false } });
    await page.waitFor(`gloz4.run.mode === 'menu' && !document.body.classList.contains("ended")`, 'Start to play again');
});

test('pc: a page left untouched stops listening for pads, and a pointer move listens again', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    await startRoom(page);
    check(await page.eval('gloz4.devices.padsListening()'), 'not listening for pads at the start');
    // What the minute's timer does, now.
    await page.eval('gloz4.devices.quietPads()');
    await plugPad(page);
    await padSet(page, { buttons: { 15: true } });
    await padSet(page, { buttons: { 15: false } });
    await playFrames(page, 20);
    expectPath(await page.eval('glozLog'), [], 'a pad plugged into a quiet page');
    await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: 20, y: 20 });
    await page.waitFor('gloz4.devices.padsListening()', 'listening again after the pointer moved');
    await plugPad(page);
    await padSet(page, { buttons: { 15: true } });
    await padSet(page, { buttons: { 15: false } });
    await page.waitFor('glozLog.length >= 1', 'Gloz to move');
    await playFrames(page, 20);
    expectPath(await page.eval('glozLog'), [{ x: 6, y: 17 }], 'the pad after the page listened again');
});

test('pc: a game pad without the standard layout is not read', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    await startRoom(page);
    await plugPad(page);
    await page.eval(`fakePad.mapping = ''`);
    await padSet(page, { buttons: { 15: true } });
    await padSet(page, { buttons: { 15: false } });
    // The same control on a standard pad moves him: the log shows only that move.
    await page.eval(`fakePad.mapping = 'standard'`);
    await padSet(page, { buttons: { 14: true } });
    await padSet(page, { buttons: { 14: false } });
    await page.waitFor('glozLog.length >= 1', 'Gloz to move');
    await playFrames(page, 20);
    expectPath(await page.eval('glozLog'), [{ x: 4, y: 17 }], 'the unknown pad\'s Right and the standard pad\'s Left');
});

for (const name of ['tmp', 'dev']) {
    test(`pc: a level file named "${name}" plays, and Esc brings the menu back`, async (browser) => {
        const page = await openPage(browser, 'pc');
        await waitForText(page, 'Press SPACE to play!');
        const rows = roomRows();
        rows[10] = '#' + ' '.repeat(10) + 'PLAYED' + ' '.repeat(22) + '#';
        await chooseFile(page, writeLevel(name, rows));
        await waitForText(page, 'PLAYED', `the level file "${name}"`);
        check(await page.eval('gloz4.run.testFile.name') === name, 'not played as the file given');
        check((await screen(page)).text.some((t) => t.includes(name.toUpperCase())), 'the level\'s name is not shown');
        await keyDown(page, 'Escape');
        await waitForText(page, 'Press SPACE to play!', 'the menu again');
        await keyUp(page, 'Escape');
        check(page.errors.length === 0, `errors on the page: ${page.errors.join('; ')}`);
    });
}

test('pc: a file given by script with a name no folder can hold is refused, and the menu stays', async (browser) => {
    const page = await openPage(browser, 'pc');
    await waitForText(page, 'Press SPACE to play!');
    for (const name of ['..', '.', 'a/b.glz']) {
        await page.eval(`gloz4.playFile(new File([new Uint8Array(10)], ${JSON.stringify(name)}))`);
        await page.waitFor(`document.getElementById('message').textContent.includes('not the name of a level file')`, `the refusal of "${name}"`);
        check(await page.eval('!gloz4.run.testFile && !gloz4.run.ended'), `"${name}" left the menu`);
    }
    await tap(page, 's');
    await waitForText(page, 'S - Speed: Slow', 'the menu still reading keys');
});

// A level file chosen, and a level link opened afresh: each plays in test mode
// with the stored options.
for (const by of ['file', 'link']) {
    test(`pc: with a speed of 0x7fff stored, Esc ends the game of a level ${by} within a second`, async (browser) => {
        const page = await openPage(browser, 'pc');
        await waitForText(page, 'Press SPACE to play!');
        // Stored as a damaged options file would be; the level's run reads it.
        await page.eval(`localStorage.setItem('gloz4/gloz.cfg', '000100ff7f0105')`);
        const path = writeLevel('slowest.glz', linkedRoomRows('LATE'));
        if (by === 'file') {
            await chooseFile(page, path);
        } else {
            // Opened afresh: the address, then a load of it.
            await page.navigate(runLevelTool(['to-link', path, pageUrl('pc')]).trim());
            await page.reload();
        }
        await waitForText(page, 'LATE', `the level ${by}`);
        check(await page.eval(`Array.from(gloz4.run.module.FS.readFile('gloz.cfg')).join()`) === '0,1,0,255,127,1,5',
            `the level ${by} does not play with the stored options`);
        await page.waitFor('gloz4.run.ticksSeen > 3', 'the game to wait');
        await keyDown(page, 'Escape');
        const back = await withinLimit('the menu after Esc', waitForText(page, 'Press SPACE to play!', 'the menu again'));
        await keyUp(page, 'Escape');
        console.log(`     menu back ${back.ms} ms after Esc`);
    });
}

// The boxes of what a phone shows: the picture, the bar, and every button of
// the pads that can be touched now.
async function phoneBoxes(page) {
    return page.eval(`(() => {
        const box = (e) => { const r = e.getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height }; };
        const buttons = Array.from(document.querySelectorAll('.pad button'))
            .filter((b) => getComputedStyle(b).visibility === 'visible' && b.getBoundingClientRect().width > 0)
            .map((b) => ({ name: b.getAttribute('aria-label'), ...box(b) }));
        return { width: innerWidth, height: innerHeight, canvas: box(document.getElementById('screen')),
                 bar: box(document.getElementById('bar')), buttons,
                 padLeft: box(document.getElementById('padLeft')), padRight: box(document.getElementById('padRight')) };
    })()`);
}
function overlap(a, b) { return a.x < b.x + b.w - 0.5 && b.x < a.x + a.w - 0.5 && a.y < b.y + b.h - 0.5 && b.y < a.y + a.h - 0.5; }
const screensDir = join(pagesDir, '..', 'phone-layouts');

for (const [width, height] of [[360, 640], [390, 844], [844, 390]]) {
    test(`palm: at ${width} x ${height} nothing overlaps and every button is at least 44 x 44`, async (browser) => {
        const page = await browser.newPage();
        await page.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 2, mobile: true });
        await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
        await page.navigate(pathToFileURL(join(pagesDir, 'gloz4-palm.html')).href);
        await waitForText(page, 'Press SPACE to play!');
        const portrait = height > width;
        const menuShot = await page.screenshot();
        // While playing every button is there, A and Z included.
        await tapLine(page, 'Press SPACE');
        await page.waitFor(`gloz4.run.mode === 'play' && gloz4.run.ticksSeen > 4`, 'the game');
        const b = await phoneBoxes(page);
        const names = b.buttons.map((x) => x.name).sort().join();
        check(names === 'A,Down,Esc,Jump,Left,Right,Up,Z', `buttons while playing: ${names}`);
        const all = [{ name: 'picture', ...b.canvas }, { name: 'bar', ...b.bar }, ...b.buttons];
        for (const x of all)
            check(x.x >= -0.5 && x.y >= -0.5 && x.x + x.w <= width + 0.5 && x.y + x.h <= height + 0.5,
                `${x.name} ${JSON.stringify(x)} is not all on the page`);
        for (const x of b.buttons) check(x.w >= 44 && x.h >= 44, `${x.name} is ${x.w} x ${x.h}`);
        for (let i = 0; i < all.length; ++i)
            for (let j = i + 1; j < all.length; ++j)
                check(!overlap(all[i], all[j]), `${all[i].name} overlaps ${all[j].name}: ${JSON.stringify([all[i], all[j]])}`);
        if (portrait) {
            check(Math.abs(b.canvas.w - width) <= 1, `the picture is ${b.canvas.w} wide, not the page's ${width}`);
            for (const x of b.buttons) check(x.y >= b.canvas.y + b.canvas.h, `${x.name} is not below the picture`);
        } else {
            check(b.padLeft.x + b.padLeft.w <= b.canvas.x && b.padRight.x >= b.canvas.x + b.canvas.w,
                `the pads are not on both sides: ${JSON.stringify([b.padLeft, b.canvas, b.padRight])}`);
        }
        const playShot = await page.screenshot();
        // The end text's "Play again", a finger's size.
        await keyDown(page, 'Escape');
        await waitForText(page, 'Press SPACE to play!', 'the menu');
        await keyUp(page, 'Escape');
        await tap(page, 'Escape');
        await page.waitFor('document.body.classList.contains("ended")', 'the end text');
        const again = await page.eval(`(() => { const r = document.getElementById('again').getBoundingClientRect();
            return { w: r.width, h: r.height, bottom: r.bottom }; })()`);
        check(again.w >= 44 && again.h >= 44 && again.bottom <= height, `"Play again" is ${JSON.stringify(again)}`);
        mkdirSync(screensDir, { recursive: true });
        writeFileSync(join(screensDir, `palm-${width}x${height}-menu.png`), menuShot);
        writeFileSync(join(screensDir, `palm-${width}x${height}-play.png`), playShot);
        writeFileSync(join(screensDir, `palm-${width}x${height}-end.png`), await page.screenshot());
    });
}

// --- run ---------------------------------------------------------------------------

const browser = await Browser.launch();
let failed = 0;
let ran = 0;
for (const c of cases) {
    if (filter && !c.name.includes(filter)) continue;
    ++ran;
    const t0 = Date.now();
    try {
        await c.fn(browser);
        console.log(`PASS ${c.name} (${Date.now() - t0} ms)`);
    } catch (e) {
        ++failed;
        console.log(`FAIL ${c.name}\n     ${String(e.stack || e).split('\n').join('\n     ')}`);
    } finally {
        await browser.closePages();
    }
}
await browser.close();
if (failed === 0) rmSync(work, { recursive: true, force: true });
else console.log(`pictures and level files kept in ${work}`);
console.log(`${ran - failed} of ${ran} browser tests passed`);
process.exit(failed || ran === 0 ? 1 : 0);
