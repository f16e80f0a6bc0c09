// An SVG file shown inline as an icon in the current text colour. The file's markup is parsed and
// cleaned before it joins the page: an icon may come from anywhere, and inline markup runs scripts.
import { useEffect, useState } from "react";

const UNSAFE_ELEMENTS = new Set(["script", "foreignobject", "iframe", "object", "embed", "audio", "video", "style"]);

function recolour(el: Element, name: "fill" | "stroke"): void {
  const value = el.getAttribute(name);
  if (value !== null && !value.startsWith("none")) el.setAttribute(name, "currentColor");
}

/**
 * The icon's markup: its `svg` root without scripts, event handlers or outside links, every fill and
 * stroke but "none" in the current colour (`fill-opacity`, `stroke-width` and the like untouched).
 * Empty when the text holds no SVG.
 */
export function iconMarkup(text: string): string {
  const doc = new DOMParser().parseFromString(text, "image/svg+xml");
  const root = doc.documentElement;
  if (!root || root.localName !== "svg" || doc.getElementsByTagName("parsererror").length > 0) return "";
  for (const el of [root, ...Array.from(root.querySelectorAll("*"))]) {
    if (el !== root && UNSAFE_ELEMENTS.has(el.localName.toLowerCase())) {
      el.remove();
      continue;
    }
    for (const attr of Array.from(el.attributes)) {
      const name = attr.name.toLowerCase();
      const outside = (name === "href" || name.endsWith(":href")) && !attr.value.trim().startsWith("#");
      if (name.startsWith("on") || outside) el.removeAttribute(attr.name);
    }
    recolour(el, "fill");
    recolour(el, "stroke");
  }
  return new XMLSerializer().serializeToString(root);
}

export function InlineSvgIcon({ src, size, color }: { src: string; size: number; color: string }) {
  const [markup, setMarkup] = useState("");
  useEffect(() => {
    setMarkup("");
    if (!src.trim()) return;
    let gone = false;
    fetch(src)
      .then((r) => (r.ok ? r.text() : ""))
      .then((text) => {
        if (!gone) setMarkup(iconMarkup(text));
      })
      // A file that cannot be fetched shows nothing.
      .catch(() => {});
    return () => {
      gone = true;
    };
  }, [src]);
  if (!markup) return null;
  return (
    <span
      className="inline-svg-icon"
      aria-hidden="true"
      style={{ width: size, height: size, color, display: "inline-flex", alignItems: "center", justifyContent: "center", overflow: "hidden" }}
      dangerouslySetInnerHTML={{ __html: markup }}
    />
  );
}
