// The editor's page gloz4-edit.html in headless Chromium, with real key, mouse
// and touch events sent through the DevTools protocol.
//   node tests/web/editTests.mjs build-web/web [filter]
// With GLOZ_SHOTS=DIR the help page's picture is kept there as page-help.png.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

import { Browser } from './cdp.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const repo = resolve(here, '../..');
const pagesDir = resolve(process.argv[2] || join(repo, 'build-web/web'));
const filter = process.argv[3] || '';
const work = mkdtempSync(join(tmpdir(), 'gloz4-edit-web-'));
const levelTool = process.env.GLOZ_LEVEL_TOOL || join(repo, 'build/tools/level/gloz4-level');

function check(cond, what) { if (!cond) throw new Error(what); }

async function openEditor(browser, { touch = false } = {}) {
    const page = await browser.newPage();
    await page.send('Emulation.setDeviceMetricsOverride', {
        width: touch ? 900 : 1000, height: touch ? 500 : 700, deviceScaleFactor: 1, mobile: touch,
    });
    if (touch) await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await page.navigate(pathToFileURL(join(pagesDir, 'gloz4-edit.html')).href);
    await editorShows(page, 23, '', 'the editor');
    return page;
}

// Waits for a row (1-based) of the editor's screen to begin with text.
function editorShows(page, row, text, what) {
    return page.waitFor(`(() => { const m = gloz4Edit.editor; return gloz4Edit.active === m && m && m.screen &&
        gloz4Edit.rowText(m.screen, ${row - 1}).startsWith(${JSON.stringify(text)}) &&
        gloz4Edit.rowText(m.screen, ${row - 1}) !== ''; })()`, what || `row ${row}: ${text}`);
}
function editorRow(page, row) { return page.eval(`gloz4Edit.rowText(gloz4Edit.editor.screen, ${row - 1})`); }
// The message rows under the palette, as one text.
function editorMessage(page) {
    return page.eval(`[22, 23, 24].map((y) => gloz4Edit.rowText(gloz4Edit.editor.screen, y)).filter((r) => r).join(' ')`);
}
function waitSays(page, text) {
    return page.waitFor(`[22, 23, 24].map((y) => gloz4Edit.rowText(gloz4Edit.editor.screen, y)).filter((r) => r)
        .join(' ').includes(${JSON.stringify(text)})`, `the editor to say ${text}`);
}
// The level as the page last kept it.
async function keptLevel(page) { return Buffer.from(await page.eval('Array.from(gloz4Edit.level.bytes)')); }

const keys = {
    Escape: { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 },
    Right: { key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39 },
    Down: { key: 'ArrowDown', code: 'ArrowDown', windowsVirtualKeyCode: 40 },
    F1: { key: 'F1', code: 'F1', windowsVirtualKeyCode: 112 },
    d: { key: 'd', code: 'KeyD', windowsVirtualKeyCode: 68, text: 'd' },
    t: { key: 't', code: 'KeyT', windowsVirtualKeyCode: 84, text: 't' },
    m: { key: 'm', code: 'KeyM', windowsVirtualKeyCode: 77, text: 'm' },
    w: { key: 'w', code: 'KeyW', windowsVirtualKeyCode: 87, text: 'w' },
};
async function tap(page, name) {
    const { text, ...k } = keys[name];
    await Promise.all([page.send('Input.dispatchKeyEvent', { type: 'keyDown', ...keys[name] }),
        page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...k })]);
}

async function chooseFile(page, path) {
    const { root } = await page.send('DOM.getDocument', {});
    const { nodeId } = await page.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' });
    await page.send('DOM.setFileInputFiles', { nodeId, files: [path] });
}

// The page point at the middle of the text cell col, row (1-based) of the canvas.
async function pointOf(page, col, row) {
    const r = await page.eval(`(() => { const b = document.getElementById('screen').getBoundingClientRect();
        return { x: b.left, y: b.top, w: b.width, h: b.height }; })()`);
    return { x: r.x + (col - 0.5) * r.w / 40, y: r.y + (row - 0.5) * r.h / 25 };
}

// A level file: 20 rows of 40 characters, # a wall, S the start, M a maker, X the exit.
function levelFile(rows) {
    const codes = { '#': 219, S: 1, M: 157, X: 21 };
    const bytes = [];
    for (const r of rows) {
        for (const c of r) bytes.push(codes[c] ?? c.charCodeAt(0));
        bytes.push(13, 10);
    }
    return Buffer.from(bytes);
}
function room({ withMaker = true } = {}) {
    const wall = '#'.repeat(40);
    const open = '#' + ' '.repeat(38) + '#';
    const rows = [wall, open.slice(0, 36) + (withMaker ? '#M##' : '####'), open.slice(0, 36) + '####'];
    for (let y = 3; y < 18; ++y) rows.push(open);
    rows[18] = '#   S' + ' '.repeat(34) + '#';
    rows.push(wall);
    return rows;
}
function writeLevel(name, rows) {
    const path = join(work, name);
    writeFileSync(path, levelFile(rows));
    return path;
}

const cases = [];
function test(name, fn) { cases.push({ name, fn }); }

test('a shipped level opened, a tile changed, saved as a download: after a reload the change is still there', async (browser) => {
    const page = await openEditor(browser);
    const shipped = join(repo, 'levels/first.glz');
    await chooseFile(page, shipped);
    await page.waitFor(`gloz4Edit.level && gloz4Edit.level.name === 'first.glz'`, 'the shipped level');
    await editorShows(page, 23, '2:2 ');
    await tap(page, 'Down');
    await tap(page, 'd');
    const expected = Buffer.from(readFileSync(shipped));
    expected[2 * 42 + 1] = 4;
    await page.waitFor(`gloz4Edit.level.bytes[2 * 42 + 1] === 4`, 'the diamond kept');
    check((await keptLevel(page)).equals(expected), 'the page keeps the level as edited');
    // Save offers the level as a download of its name.
    await page.eval(`gloz4Edit.editor.download = (n, b) => { window.downloaded = { n, b: Array.from(b) }; }`);
    await page.eval(`document.getElementById('save').click()`);
    await waitSays(page, 'Saved first.glz as a download.');
    const got = await page.eval('window.downloaded');
    check(got.n === 'first.glz' && Buffer.from(got.b).equals(expected), 'the download is the edited level');
    await page.reload();
    await editorShows(page, 23, '2:2 ', 'the editor after the reload');
    check(await page.eval(`gloz4Edit.level === null || gloz4Edit.level.name === 'first.glz'`), 'the same level');
    await page.waitFor(`gloz4Edit.level && gloz4Edit.level.name === 'first.glz'`, 'the level kept');
    check((await keptLevel(page)).equals(expected), 'after the reload the level is the edited one');
    // And the screen shows it: line 3, column 2 holds the diamond.
    check(await page.eval(`gloz4Edit.editor.screen.cells[(2 * 80 + 1) * 2] === 4`), 'the diamond on the screen');
});

test('"Share" gives a link that gloz4-level from-link turns into the edited level', async (browser) => {
    check(existsSync(levelTool), `no ${levelTool}: build it (make build) or set GLOZ_LEVEL_TOOL`);
    const page = await openEditor(browser);
    const path = writeLevel('shared.glz', room());
    await chooseFile(page, path);
    await page.waitFor(`gloz4Edit.level && gloz4Edit.level.name === 'shared.glz'`, 'the level');
    await tap(page, 'd');
    await page.waitFor(`gloz4Edit.level.bytes[42 + 1] === 4`, 'the diamond kept');
    await page.eval(`document.getElementById('share').click()`);
    const link = await page.waitFor(`!document.getElementById('linkText').hidden && document.getElementById('linkText').value`, 'the link');
    check(link.includes('gloz4-pc.html#level='), `a link to the game's page: ${link}`);
    check(await page.eval(`document.getElementById('play').href`) === link, 'the Play link is the same');
    const back = join(work, 'back.glz');
    execFileSync(levelTool, ['from-link', link, back], { stdio: ['ignore', 'pipe', 'pipe'] });
    const expected = readFileSync(path);
    expected[42 + 1] = 4;
    check(readFileSync(back).equals(expected), 'from-link of the link is not the edited level');
});

test("the test run plays in the page; Esc or the level's end comes back to the editor, which says how it ended", async (browser) => {
    const page = await openEditor(browser);
    const step = room();
    step[18] = '#   SX' + ' '.repeat(33) + '#';
    for (const c of [{ rows: room(), says: 'Test run ended by Esc.', key: 'Escape' },
        { rows: step, says: 'Test run won.', key: 'Right' },
        { rows: room({ withMaker: false }), says: 'Test run lost: Not enough makers!' }]) {
        const path = writeLevel('run.glz', c.rows);
        await chooseFile(page, path);
        await page.waitFor(`gloz4Edit.level && gloz4Edit.level.name === 'run.glz' && gloz4Edit.editor.clicksWanted`, 'the level');
        await editorShows(page, 23, '2:2 ');
        await tap(page, 't');
        if (c.key) {
            await page.waitFor(`(() => { const g = gloz4Edit.game; return g && gloz4Edit.active === g && g.screen &&
                gloz4Edit.rowText(g.screen, 20) === 'Gloz 4.0g Beta' && g.ticksSeen > 5; })()`, 'the game in the page');
            // Held until the game has seen it in a frame, as a player holds a key.
            const { text, ...up } = keys[c.key];
            await page.send('Input.dispatchKeyEvent', { type: 'keyDown', ...keys[c.key] });
            await page.waitFor(`gloz4Edit.active === gloz4Edit.editor`, 'the editor back');
            await page.send('Input.dispatchKeyEvent', { type: 'keyUp', ...up });
        }
        await waitSays(page, c.says);
        check(await page.eval(`gloz4Edit.active === gloz4Edit.editor`), 'the editor has the keys again');
    }
});

// A drag with the mouse's main button and one with a finger each paint a row of
// the pen's tile: the wall the editor starts with, or for the finger the tile a
// long press took.
test('a mouse drag and a touch drag paint a row of tiles', async (browser) => {
    for (const touch of [false, true]) {
        const page = await openEditor(browser, { touch });
        const path = writeLevel('paint.glz', room());
        await chooseFile(page, path);
        await page.waitFor(`gloz4Edit.level && gloz4Edit.level.name === 'paint.glz' && gloz4Edit.editor.clicksWanted`, 'the level');
        await editorShows(page, 23, '2:2 ');
        const row = touch ? 9 : 6;
        const from = await pointOf(page, 4, row);
        const to = await pointOf(page, 15, row);
        let pen = 219;
        if (touch) {
            // Money at 2:2, a wire after it (the pen); a finger held on the money
            // makes the money the pen.
            await tap(page, 'm');
            await tap(page, 'w');
            await page.waitFor(`gloz4Edit.level.bytes[42 + 2] === 223`, 'the wire placed');
            const money = await pointOf(page, 2, 2);
            await page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: money.x, y: money.y }] });
            await page.waitFor(`gloz4Edit.editor.screen.cells[(21 * 80 + 30) * 2] === 36`, 'the money as the pen');
            await page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
            check(await page.eval(`gloz4Edit.level.bytes[42 + 1] === 36`), 'the long press placed nothing');
            pen = 36;
            await page.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: from.x, y: from.y }] });
            for (let i = 1; i <= 11; ++i)
                await page.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: from.x + (to.x - from.x) * i / 11, y: from.y }] });
            await page.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        } else {
            await page.send('Input.dispatchMouseEvent', { type: 'mousePressed', x: from.x, y: from.y, button: 'left', buttons: 1, clickCount: 1 });
            for (let i = 1; i <= 11; ++i)
                await page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: from.x + (to.x - from.x) * i / 11, y: from.y, button: 'left', buttons: 1 });
            await page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', x: to.x, y: to.y, button: 'left', buttons: 0, clickCount: 1 });
        }
        const expected = Buffer.from(readFileSync(path));
        if (touch) {
            expected[42 + 1] = 36;
            expected[42 + 2] = 223;
        }
        for (let x = 3; x < 15; ++x) expected[(row - 1) * 42 + x] = pen;
        await page.waitFor(`gloz4Edit.level.bytes[${(row - 1) * 42 + 14}] === ${pen}`, `the row painted (${touch ? 'touch' : 'mouse'})`);
        check((await keptLevel(page)).equals(expected), `${touch ? 'touch' : 'mouse'}: exactly the cells crossed`);
        await page.close();
    }
});

test('F1 shows the tiles in the game\'s colours', async (browser) => {
    const page = await openEditor(browser);
    await tap(page, 'F1');
    await editorShows(page, 1, 'Gloz IV level editor: help 1 of 5');
    await editorShows(page, 6, '#   ');
    const shot = await page.screenshot();
    if (process.env.GLOZ_SHOTS) writeFileSync(join(process.env.GLOZ_SHOTS, 'page-help.png'), shot);
    // The diamond's glyph (line 18, column 5) drawn in its colour on the canvas.
    const coloured = await page.eval(`(() => { const px = document.getElementById('screen').getContext('2d')
        .getImageData(4 * 18, 17 * 16, 18, 16).data; for (let i = 0; i < px.length; i += 4)
        if (px[i] !== px[i + 1] || px[i + 1] !== px[i + 2]) return true; return false; })()`);
    check(coloured, 'the diamond is drawn in a colour');
    await tap(page, 'Escape');
    await editorShows(page, 23, '2:2 ', 'back to the level');
});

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
else console.log(`level files kept in ${work}`);
console.log(`${ran - failed} of ${ran} editor page tests passed`);
process.exit(failed || ran === 0 ? 1 : 0);
