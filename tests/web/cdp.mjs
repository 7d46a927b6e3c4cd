// A headless Chromium driven over the DevTools protocol on a pipe (fd 3 for
// commands, fd 4 for replies, each message ended by a NUL byte): no npm package,
// and nothing ever downloads a browser.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

export class Browser {
    static async launch() {
        const profile = mkdtempSync(join(tmpdir(), 'gloz4-chromium-'));
        const proc = spawn(chromiumPath, [
            '--headless=new', '--no-sandbox', '--disable-gpu', '--remote-debugging-pipe',
            '--no-first-run', '--no-default-browser-check', '--disable-extensions',
            '--disable-background-networking', '--disable-component-update', '--disable-sync',
            // A page left alone in the background keeps its timers.
            '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
            '--disable-backgrounding-occluded-windows',
            `--user-data-dir=${profile}`, 'about:blank',
        ], { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
        const b = new Browser(proc, profile);
        await b.send('Target.setDiscoverTargets', { discover: true });
        return b;
    }

    constructor(proc, profile) {
        this.proc = proc;
        this.profile = profile;
        this.nextId = 1;
        this.pending = new Map();
        this.listeners = [];
        this.stderr = '';
        this.exited = false;
        this.contexts = [];
        this.defaultTargets = [];
        let buf = Buffer.alloc(0);
        proc.stdio[4].on('data', (chunk) => {
            buf = Buffer.concat([buf, chunk]);
            let end;
            while ((end = buf.indexOf(0)) >= 0) {
                const msg = JSON.parse(buf.subarray(0, end).toString('utf8'));
                buf = buf.subarray(end + 1);
                this.dispatch(msg);
            }
        });
        proc.stderr.on('data', (d) => { this.stderr = (this.stderr + d).slice(-4000); });
        proc.on('exit', () => {
            this.exited = true;
            for (const { reject } of this.pending.values()) reject(new Error('chromium ended:\n' + this.stderr));
            this.pending.clear();
        });
    }

    dispatch(msg) {
        if (msg.id !== undefined) {
            const p = this.pending.get(msg.id);
            if (!p) return;
            this.pending.delete(msg.id);
            if (msg.error) p.reject(new Error(`${p.method}: ${msg.error.message}`));
            else p.resolve(msg.result);
            return;
        }
        for (const l of this.listeners) l(msg);
    }

    send(method, params = {}, sessionId) {
        if (this.exited) return Promise.reject(new Error('chromium ended:\n' + this.stderr));
        const id = this.nextId++;
        const msg = { id, method, params };
        if (sessionId) msg.sessionId = sessionId;
        return new Promise((resolve, reject) => {
            this.pending.set(id, { resolve, reject, method });
            this.proc.stdio[3].write(JSON.stringify(msg) + '\0');
        });
    }

    // A fresh tab with its own session, in a browser context of its own: its
    // own storage, shared by the pages opened in that tab. With defaultContext
    // the tab is in the browser's own profile instead, which the browser does
    // not treat as incognito (an app can be installed only from there).
    async newPage({ defaultContext = false } = {}) {
        let browserContextId;
        if (!defaultContext) {
            ({ browserContextId } = await this.send('Target.createBrowserContext', {}));
            this.contexts.push(browserContextId);
        }
        const { targetId } = await this.send('Target.createTarget', { url: 'about:blank', browserContextId });
        if (defaultContext) this.defaultTargets.push(targetId);
        const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
        const page = new Page(this, sessionId, targetId);
        await page.send('Page.enable');
        await page.send('Runtime.enable');
        return page;
    }

    // Closes every page opened so far, with their contexts.
    async closePages() {
        const targets = this.defaultTargets;
        this.defaultTargets = [];
        for (const targetId of targets) await this.send('Target.closeTarget', { targetId }).catch(() => {});
        const contexts = this.contexts;
        this.contexts = [];
        for (const id of contexts) await this.send('Target.disposeBrowserContext', { browserContextId: id }).catch(() => {});
    }

    async close() {
        if (!this.exited) {
            const gone = new Promise((r) => this.proc.once('exit', r));
            this.send('Browser.close').catch(() => {});
            const timer = setTimeout(() => this.proc.kill('SIGKILL'), 5000);
            await gone;
            clearTimeout(timer);
        }
        rmSync(this.profile, { recursive: true, force: true });
    }
}

export class Page {
    constructor(browser, sessionId, targetId) {
        this.browser = browser;
        this.sessionId = sessionId;
        this.targetId = targetId;
        this.errors = [];
        this.consoleLines = [];
        browser.listeners.push((msg) => {
            if (msg.sessionId !== sessionId) return;
            if (msg.method === 'Runtime.exceptionThrown') {
                const d = msg.params.exceptionDetails;
                this.errors.push((d.exception && d.exception.description) || d.text);
            } else if (msg.method === 'Runtime.consoleAPICalled') {
                this.consoleLines.push(msg.params.args.map((a) => a.value ?? a.description).join(' '));
            }
        });
    }

    send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

    // The value of a JavaScript expression in the page, promises awaited.
    async eval(expression) {
        const r = await this.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
        if (r.exceptionDetails) {
            const d = r.exceptionDetails;
            throw new Error(`in page: ${(d.exception && d.exception.description) || d.text}\n  for: ${expression}`);
        }
        return r.result.value;
    }

    // Polls until the expression is truthy; returns its value. The limit is
    // generous, for a loaded machine; the poll ends as soon as it holds.
    async waitFor(expression, what, timeoutMs = 20000) {
        const until = Date.now() + timeoutMs;
        for (;;) {
            const v = await this.eval(expression);
            if (v) return v;
            if (Date.now() > until) throw new Error(`timed out waiting for ${what || expression}`);
            await new Promise((r) => setTimeout(r, 20));
        }
    }

    async navigate(url) {
        await this.send('Page.navigate', { url });
        await this.waitFor('document.readyState === "complete"', 'the page to load');
    }

    async reload() {
        await this.eval('window.__gloz4OldPage = true');
        await this.send('Page.reload', {});
        await this.waitFor('!window.__gloz4OldPage && document.readyState === "complete"', 'the page to reload');
    }

    async screenshot() {
        const { data } = await this.send('Page.captureScreenshot', { format: 'png' });
        return Buffer.from(data, 'base64');
    }

    async close() { await this.browser.send('Target.closeTarget', { targetId: this.targetId }); }
}
