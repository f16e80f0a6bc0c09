// The accessibility checker (axe-core, from the front end's own packages) run on a page as it stands.
import path from "node:path";
import { FRONTEND } from "./browser.mjs";

const AXE = path.join(FRONTEND, "node_modules/axe-core/axe.min.js");
const FAILING = new Set(["serious", "critical"]);

/**
 * The serious and critical findings, and any of `rules` whatever its impact, one line each. `enable` names
 * rules the checker leaves off by default (WCAG 2.2's target size, a name that hides what is shown).
 */
export async function axeFindings(page, screen, rules = new Set(), enable = []) {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ path: AXE });
  const result = await page.evaluate(
    (extra) => window.axe.run(document, { resultTypes: ["violations"], rules: Object.fromEntries(extra.map((id) => [id, { enabled: true }])) }),
    enable,
  );
  return result.violations
    .filter((v) => FAILING.has(v.impact) || rules.has(v.id))
    .flatMap((v) => v.nodes.map((n) => `${screen}: ${v.id} (${v.impact}) at ${n.target.join(" ")}: ${n.failureSummary.replace(/\s+/g, " ")}`));
}
