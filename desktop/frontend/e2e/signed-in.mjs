// The real program signed in to the service stand-in through the page's own form, as a person would.

export const STANDIN_PORT = 8787;

export { accepts as portInUse } from "../../resources/mcp-host/test/support.mjs";

// Typing goes through the page's own controls, as a person's keys would.
export function fill(app, selector, value) {
  return app.run(
    `const [sel, value, done] = arguments;
     const el = document.querySelector(sel);
     const proto = el.tagName === "TEXTAREA" ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
     Object.getOwnPropertyDescriptor(proto, "value").set.call(el, value);
     el.dispatchEvent(new Event("input", { bubbles: true }));
     done(true);`,
    [selector, value],
  );
}

export function present(app, selector) {
  return app.run("arguments[1](!!document.querySelector(arguments[0]))", [selector]);
}

/** Signs in through the form and waits for the composer. */
export async function signIn(app, email, password) {
  await app.waitFor(() => present(app, "input[type=email]"), "the sign-in form");
  await fill(app, "input[type=email]", email);
  await fill(app, "input[type=password]", password);
  await app.run("document.querySelector('.sign-in-submit').click(); arguments[0](true)");
  await app.waitFor(() => present(app, "textarea.composer-input"), "the composer");
}
