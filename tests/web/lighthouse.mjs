// Audits the web build's page with Lighthouse in Debian's headless Chromium, served from
// 127.0.0.1, as a phone and as a desktop sees it:
//   node lighthouse.mjs BUILD_WEB
// Prints each category's score, and every audit that fell short; exits with 1 unless
// accessibility, best practices and SEO all score 100 in both. Performance is printed but has no
// score to require: a page that draws only on a canvas has no largest contentful paint.
import lighthouse from 'lighthouse';
import desktopConfig from 'lighthouse/core/config/desktop-config.js';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';
import { pageUrl, startServer } from './serve.mjs';

const [buildDir] = process.argv.slice(2);
const required = ['accessibility', 'best-practices', 'seo'];
const server = await startServer(buildDir);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rosette-lighthouse-'));
let browser;
let failed = false;
try {
  // A browser of its own for each form factor, whose one tab is in front, as Lighthouse wants.
  for (const [formFactor, config] of [['mobile', undefined], ['desktop', desktopConfig]]) {
    browser = await puppeteer.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
      args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
        '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
        `--user-data-dir=${fs.mkdtempSync(path.join(profile, formFactor))}`],
    });
    const [page] = await browser.pages();
    const result = await lighthouse(pageUrl(server), {
      logLevel: 'error', output: 'json', onlyCategories: [...required, 'performance'],
    }, config, page);
    const { categories, audits } = result.lhr;
    for (const [id, category] of Object.entries(categories)) {
      const score = category.score === null ? 'no score' : Math.round(category.score * 100);
      console.log(`${formFactor}\t${id}\t${score}`);
      if (!required.includes(id)) continue;
      if (category.score !== 1) failed = true;
      for (const ref of category.auditRefs) {
        const audit = audits[ref.id];
        if (ref.weight > 0 && audit.score !== null && audit.score < 1) {
          console.log(`  ${ref.id}: ${audit.title}${audit.displayValue ? ` (${audit.displayValue})` : ''}`);
        }
      }
    }
    if (categories.performance?.score === null) {
      const lcp = audits['largest-contentful-paint'];
      console.log(`  performance: ${lcp?.errorMessage || 'no score'}`);
    }
    await browser.close();
    browser = null;
  }
} catch (error) {
  console.error(`cannot audit the page: ${error.message}`);
  failed = true;
} finally {
  if (browser) await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
}
if (failed) {
  console.error('FAILED: accessibility, best practices and SEO must score 100 on mobile and desktop');
  process.exitCode = 1;
}
