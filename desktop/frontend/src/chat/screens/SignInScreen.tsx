// The first screen while nobody is signed in.
import { SignInForm } from "../../account/SignInForm";
import type { ScreenProps } from "./screen";

export default function SignInScreen({ t, signedIn }: ScreenProps) {
  return (
    <main className="main-viewport main-viewport--chat">
      <div className="chat-stage">
        <div className="sign-in-card">
          <h1 className="center-hero-title">{t.tokenFormTitle}</h1>
          <p>{t.tokenFormLead}</p>
          <SignInForm onSignedIn={signedIn} />
        </div>
      </div>
    </main>
  );
}
