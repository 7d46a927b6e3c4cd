// Level links: a level file in a page address, PAGE#level=DATA, where DATA is the
// file's bytes raw-deflated and base64url-encoded without padding. gloz4-level
// to-link and from-link write and read the same; keep the two in step.
//
//   await gloz4LevelLink.link(pageUrl, bytes)  the address that opens the level
//   gloz4LevelLink.carriesLevel(address)       whether an address holds a level
//   await gloz4LevelLink.decode(address)       { level: Uint8Array } or { problem }
//
// An address may be a whole URL, its fragment (with or without the '#'), or
// anything that ends in one.
"use strict";
globalThis.gloz4LevelLink = (() => {
    // The most bytes a link may inflate to: a clean level is 840, and a few more
    // leave room for one the game still reads, while a link cannot be a zip bomb.
    const maxLevelBytes = 1024;
    const key = 'level=';
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_';
    const startTile = 1;
    // Compressed bytes fed to the inflater at a time: deflate makes at most about
    // a thousand bytes of each, so the size check comes before any flood.
    const inflateSlice = 64;

    function base64urlEncode(bytes) {
        let out = '';
        let bits = 0;
        let held = 0;
        for (const b of bytes) {
            bits = ((bits << 8) | b) & 0xffffff;
            held += 8;
            while (held >= 6) {
                held -= 6;
                out += alphabet[(bits >> held) & 63];
            }
        }
        if (held > 0) out += alphabet[(bits << (6 - held)) & 63];
        return out;
    }

    // The bytes of base64url text, with or without its padding; null for any other
    // character or an impossible length.
    function base64urlDecode(text) {
        let end = text.length;
        while (end > 0 && text[end - 1] === '=') --end;
        if (end !== text.length && (text.length % 4 !== 0 || text.length - end > 2)) return null;
        if (end % 4 === 1) return null;
        const out = new Uint8Array(Math.floor((end * 6) / 8));
        let n = 0;
        let bits = 0;
        let held = 0;
        for (let i = 0; i < end; ++i) {
            const v = alphabet.indexOf(text[i]);
            if (v < 0) return null;
            bits = ((bits << 6) | v) & 0xffffff;
            held += 6;
            if (held >= 8) {
                held -= 8;
                out[n++] = (bits >> held) & 0xff;
            }
        }
        return out;
    }

    async function readAll(readable) {
        const chunks = [];
        let total = 0;
        const reader = readable.getReader();
        for (;;) {
            const { done, value } = await reader.read();
            if (done) break;
            chunks.push(value);
            total += value.length;
        }
        const out = new Uint8Array(total);
        let at = 0;
        for (const c of chunks) {
            out.set(c, at);
            at += c.length;
        }
        return out;
    }

    async function deflateRaw(bytes) {
        const stream = new CompressionStream('deflate-raw');
        const writer = stream.writable.getWriter();
        writer.write(bytes);
        writer.close();
        return readAll(stream.readable);
    }

    // The inflated bytes, 'long' past limit, or 'damaged' for a stream that is
    // not whole raw deflate (bad codes, cut short, bytes after its end).
    async function inflateRaw(data, limit) {
        const stream = new DecompressionStream('deflate-raw');
        const writer = stream.writable.getWriter();
        const reader = stream.readable.getReader();
        let stop = false;
        const fed = (async () => {
            for (let at = 0; at < data.length && !stop; at += inflateSlice) {
                await writer.ready;
                await writer.write(data.subarray(at, at + inflateSlice));
            }
            if (!stop) await writer.close();
        })().catch(() => {});
        const chunks = [];
        let total = 0;
        try {
            for (;;) {
                const { done, value } = await reader.read();
                if (done) break;
                total += value.length;
                if (total > limit) {
                    stop = true;
                    reader.cancel().catch(() => {});
                    writer.abort().catch(() => {});
                    return 'long';
                }
                chunks.push(value);
            }
        } catch (e) {
            stop = true;
            return 'damaged';
        }
        await fed;
        const out = new Uint8Array(total);
        let at = 0;
        for (const c of chunks) {
            out.set(c, at);
            at += c.length;
        }
        return out;
    }

    // Why these bytes cannot travel as a level link, or '' when they can.
    function levelProblem(bytes) {
        if (bytes.length === 0) return 'it is empty';
        if (bytes.length > maxLevelBytes) {
            return `it has ${bytes.length} bytes, more than the ${maxLevelBytes} a level link may hold`;
        }
        if (!bytes.includes(startTile)) return 'it has no start tile';
        return '';
    }

    // The DATA of an address's "level=" part, or null.
    function dataOf(address) {
        const hash = address.indexOf('#');
        const fragment = hash < 0 ? address : address.slice(hash + 1);
        const part = fragment.split('&').find((p) => p.startsWith(key));
        return part === undefined ? null : part.slice(key.length);
    }

    function carriesLevel(address) { return dataOf(address) !== null; }

    // DATA for a level's bytes.
    async function encode(bytes) { return base64urlEncode(await deflateRaw(bytes)); }

    // The address that opens the level on the page at pageUrl (its own fragment,
    // if any, replaced).
    async function link(pageUrl, bytes) {
        const problem = levelProblem(bytes);
        if (problem) throw new Error(`This level cannot travel as a link: ${problem}.`);
        return pageUrl.split('#')[0] + '#' + key + (await encode(bytes));
    }

    async function decode(address) {
        const data = dataOf(address);
        if (data === null) return { problem: 'it carries no level (no "level=" after its \'#\')' };
        const deflated = base64urlDecode(data);
        if (!deflated) return { problem: 'its level is not base64url text' };
        const level = await inflateRaw(deflated, maxLevelBytes);
        if (level === 'long') {
            return { problem: `it inflates to more than the ${maxLevelBytes} bytes a level link may hold` };
        }
        if (level === 'damaged') return { problem: 'its level does not inflate (no whole raw deflate stream)' };
        const problem = levelProblem(level);
        if (problem) return { problem: `what it holds is not a level: ${problem}` };
        return { level };
    }

    return { maxLevelBytes, link, encode, decode, carriesLevel, levelProblem };
})();
