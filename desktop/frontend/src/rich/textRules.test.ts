import { describe, expect, it } from "vitest";
import { LOCALES } from "../i18n/locale";
import { classifyCodeBlock, unfencePastedText, codeBlockLabel, pasteAsCode } from "./codeBlocks";
import { spaceDashes, stripMathDelimiters } from "./textPrep";

const { en, es } = LOCALES;

describe("code block class and label", () => {
  it.each([
    ["Open the settings page first.\nThen choose the language you like.\nSave it.", "text", "instructions", "", "Instructions", "Instrucciones"],
    ["Open the settings page first.\nThen choose the language you like.", "Python", "code", "Python", "Python", "Python"],
    ["x = [1, 2]\nprint(x)", "", "code", "python", "Python", "Python"],
    ["npm ci\nnpm test", "txt", "code", "console", "Terminal", "Terminal"],
    ["$ make\n$ make install", undefined, "code", "console", "Terminal", "Terminal"],
    ["a = b\nc = d", "plaintext", "code", "", "Code", "Código"],
    ["   \n", "", "code", "", "Code", "Código"],
    ["whatever", " Elixir ", "code", "Elixir", "Elixir", "Elixir"],
    ["x", "TEXT", "code", "", "Code", "Código"],
    ["fn main() {}", "rs", "code", "rs", "Rust", "Rust"],
  ])("%j declared %j", (text, declared, kind, language, labelEn, labelEs) => {
    const block = classifyCodeBlock(text, declared);
    expect(block).toEqual({ kind, language });
    expect([codeBlockLabel(block, en), codeBlockLabel(block, es)]).toEqual([labelEn, labelEs]);
  });
});

describe("cleaning code for copy and paste", () => {
  it.each([
    ["\uFEFFline one\r\nline two", "line one\nline two"],
    ["```bash\nnpm ci\n```", "npm ci"],
    ["````\n```inner```\n````", "```inner```"],
    ["powershell\nGet-Process\n```", "Get-Process"],
    ["```js\n\nconst a = 1\n\n", "const a = 1"],
    ["bash", ""],
    ["Python", ""],
    ["\n\nkeep  indentation\n    here\n\n", "keep  indentation\n    here"],
    // Only wrapper lines at either end go; one between kept lines stays.
    ["```\nbash\nls\nbash\npwd\n```\nsh", "ls\nbash\npwd"],
    ["```\nbash\n```", ""],
    ["\n```\nls\n\n```\n", "ls"],
    ["ls", "ls"],
    ["", ""],
    ["a" + "\n".repeat(5) + "x", "a\n\n\n\n\nx"],
  ])("%j copies as %j", (input, expected) => {
    expect(unfencePastedText(input)).toBe(expected);
  });

  it("pastes the cleaned text over the selection and puts the caret behind it", () => {
    expect(pasteAsCode("run: X now", 5, 6, "```sh\nls -la\n```")).toEqual({ next: "run: ls -la now", caret: 11 });
    // Nothing left after cleaning: the paste goes in as it came.
    expect(pasteAsCode("", 0, 0, "bash")).toEqual({ next: "bash", caret: 4 });
  });
});

describe("spacing dashes", () => {
  it.each([
    ["a--b", "a -- b"],
    ["word—word", "word — word"],
    ["end–", "end –"],
    ["tail— next", "tail — next"],
    ["—start", "— start"],
    ["a---b", "a---b"],
    ["| a--b | c |", "| a--b | c |"],
    ["  ---  ", "  ---  "],
    ["```\nx--y\n```\nx--y", "```\nx--y\n```\nx -- y"],
    ["run `npm --version`--then", "run `npm --version` -- then"],
    ["see https://example.com/a--b--c and http://xn--bcher-kva.example", "see https://example.com/a--b--c and http://xn--bcher-kva.example"],
    ["host xn--mnchen-3ya.de--done", "host xn--mnchen-3ya.de--done"],
    ["<https://a.example/x--y> ok--fine", "<https://a.example/x--y> ok -- fine"],
    ["[docs](https://site.example/a--b)", "[docs](https://site.example/a--b)"],
    // Every address stays as written: bare e-mail autolinks, any scheme, link destinations.
    ["write to me@my--host.com, then a--b", "write to me@my--host.com, then a -- b"],
    ["first--last@host.example", "first--last@host.example"],
    ["mail—me@my--host.com", "mail — me@my--host.com"],
    ["<me@my--host.com> and a--b", "<me@my--host.com> and a -- b"],
    ["get [it](ftp://a--b) now--later", "get [it](ftp://a--b) now -- later"],
    ["see [the--notes](../docs/a--b.md)", "see [the -- notes](../docs/a--b.md)"],
    ["![a--b](img--1.png)", "![a -- b](img--1.png)"],
    ["[x](<my--file.md>) and [y](a--(b)--c)", "[x](<my--file.md>) and [y](a--(b)--c)"],
    ["[ref]: ./a--b.md", "[ref]: ./a--b.md"],
    // A reference label is spaced alike where it is defined and where it is used, so the two still
    // match; only the definition's destination stays as written.
    ["[ref--x]: https://a.example/p--q", "[ref -- x]: https://a.example/p--q"],
    ['  [ref--x]:   ./a--b.md "a--b"', '  [ref -- x]:   ./a--b.md "a -- b"'],
    ["see [t][ref--x] and [ref--x]", "see [t][ref -- x] and [ref -- x]"],
    ["[a—b]: <my--file.md>", "[a — b]: <my--file.md>"],
    ["[a—b][] too", "[a — b][] too"],
    ["bare ftp://a--b.example--x", "bare ftp://a--b.example--x"],
    ["www.my--site.example--x", "www.my--site.example--x"],
    // Text that already holds private-use characters comes out as it went in.
    ["\uE0000\uE001 a--b", "\uE0000\uE001 a -- b"],
    ["`x` \uE0001\uE001--y", "`x` \uE0001\uE001 -- y"],
  ])("%j becomes %j", (input, expected) => {
    expect(spaceDashes(input)).toBe(expected);
  });
});

describe("formulas off", () => {
  it.each([
    ["Energy $E = mc^2$ here", "Energy E = mc^2 here"],
    ["Block:\n$$\n\\frac{1}{2}\n$$\ndone", "Block:\n\n\\frac{1}{2}\n\ndone"],
    ["costs $5 or $10", "costs $5 or $10"],
    ["from $5 to $10 each", "from $5 to $10 each"],
    ["$ x$ and $y $", "$ x$ and $y $"],
    ["pay $x$1", "pay $x$1"],
    ["`$a$` and ```\n$b$\n```", "`a` and ```\n$b$\n```"],
  ])("%j becomes %j", (input, expected) => {
    expect(stripMathDelimiters(input)).toBe(expected);
  });
});
