// The connectors' texts in the chat and on the integrations screen: what each kind of connector failure
// says (its words differ on the screen, where a button retries, and in the chat, where a message is sent
// again), and the notice after a tool sync.
import type { LocaleCode } from "../types";

export type ErrorForm = "screen" | "chat";

type ErrorText = (app: string, form: ErrorForm) => string;

const pick = (form: ErrorForm, screen: string, chat: string) => (form === "screen" ? screen : chat);

const ERRORS_EN = {
  app_closed: (app, f) => `${app} isn't open or isn't answering. Open it, then ${pick(f, "press Try again", "send your message again")}.`,
  not_installed: (app) => `${app} still needs to be set up on this computer. Open Integrations → ${app} and press Connect.`,
  needs_update: (app) =>
    `${app} needs an update first: the installed add-in freezes the app when it creates elements. Close the app, open Integrations → ${app} and press Connect.`,
  sign_in: (_app, f) => `Your Corvantis session needs a moment to renew. ${pick(f, "Press Try again.", "Send your message again.")}`,
  network: (_app, f) => `There's no internet connection. Check your network, then ${pick(f, "press Try again", "send your message again")}.`,
  bad_address: (app) => `The address saved for ${app} can't be used. Uninstall it and connect it again.`,
  generic: (app, f) => `We couldn't connect ${app}. ${pick(f, "Press Try again.", "Send your message again.")}`,
} satisfies Record<string, ErrorText>;

/** The failure kinds with a text: the MCP client's kinds are checked against these where it reads them. */
export type ConnectorErrorKind = keyof typeof ERRORS_EN;

export const CONNECTOR_ERROR_TEXTS: Readonly<Record<LocaleCode, Readonly<Record<ConnectorErrorKind, ErrorText>>>> = {
  en: ERRORS_EN,
  es: {
    app_closed: (app, f) => `${app} no está abierto o no responde. Ábrelo y ${pick(f, "pulsa Reintentar", "vuelve a enviar tu mensaje")}.`,
    not_installed: (app) => `Falta preparar ${app} en este equipo. Ve a Integraciones → ${app} y pulsa Conectar.`,
    needs_update: (app) =>
      `${app} necesita actualizarse antes: el add-in instalado congela la aplicación al crear elementos. Cierra la aplicación, ve a Integraciones → ${app} y pulsa Conectar.`,
    sign_in: (_app, f) => `Tu sesión de Corvantis necesita renovarse un momento. ${pick(f, "Pulsa Reintentar.", "Vuelve a enviar tu mensaje.")}`,
    network: (_app, f) => `No hay conexión a internet. Revisa tu red y ${pick(f, "pulsa Reintentar", "vuelve a enviar tu mensaje")}.`,
    bad_address: (app) => `La dirección guardada para ${app} no se puede usar. Desinstálalo y vuelve a conectarlo.`,
    generic: (app, f) => `No pudimos conectar ${app}. ${pick(f, "Pulsa Reintentar.", "Vuelve a enviar tu mensaje.")}`,
  },
};

export interface SyncNoticeTexts {
  ready(names: string): string;
  failed(names: string): string;
}

export const SYNC_NOTICE_TEXTS: Readonly<Record<LocaleCode, SyncNoticeTexts>> = {
  en: { ready: (names: string) => `${names} ready to use`, failed: (names: string) => `We couldn't connect ${names}` },
  es: { ready: (names: string) => `${names} listo para usar`, failed: (names: string) => `No pudimos conectar ${names}` },
};
